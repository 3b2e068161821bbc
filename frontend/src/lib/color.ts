// Conversions between the HSL triple texts of the theme tokens ("200 50% 60%")
// and the hexadecimal colours of the colour picker.

export const DEFAULT_CUSTOM_COLOR = '200 50% 60%';

export function hslToHex(hsl: string): string {
  const [h = 0, s = 0, l = 0] = hsl
    .trim()
    .split(/\s+/)
    .map((t) => parseFloat(t.replace('%', '')) || 0);
  const sat = s / 100;
  const light = l / 100;
  const a = sat * Math.min(light, 1 - light);
  const channel = (n: number) => {
    const k = (n + h / 30) % 12;
    const c = light - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
    return Math.round(c * 255)
      .toString(16)
      .padStart(2, '0');
  };
  return `#${channel(0)}${channel(8)}${channel(4)}`;
}

export function hexToHsl(hex: string): string {
  const m = /^#?([0-9a-f]{6})$/i.exec(hex.trim());
  if (!m) return DEFAULT_CUSTOM_COLOR;
  const n = parseInt(m[1], 16);
  const r = ((n >> 16) & 255) / 255;
  const g = ((n >> 8) & 255) / 255;
  const b = (n & 255) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  let h = 0;
  let s = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h *= 60;
  }
  return `${Math.round(h)} ${Math.round(s * 100)}% ${Math.round(l * 100)}%`;
}

/** Text colour on a custom primary: dark on light colours, near-white otherwise. */
export function customForeground(hsl: string): string {
  const third = hsl.trim().split(/\s+/)[2];
  const lightness = third === undefined ? NaN : parseInt(third, 10);
  return lightness > 50 ? '220 20% 12%' : '0 0% 98%';
}

function channels(hex: string): [number, number, number] | null {
  const m = /^#?([0-9a-f]{6})$/i.exec(hex.trim());
  if (!m) return null;
  const n = parseInt(m[1], 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

function luminance([r, g, b]: [number, number, number]): number {
  const lin = (c: number) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

/** The contrast ratio of two "#rrggbb" colours (1 to 21). */
export function contrastRatio(a: string, b: string): number {
  const ca = channels(a);
  const cb = channels(b);
  if (!ca || !cb) return 1;
  const [hi, lo] = [luminance(ca), luminance(cb)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

const CARD = { dark: hslToHex('220 18% 12%'), light: hslToHex('210 40% 99%') };
// The page behind a card: translucent cards come out between the two.
const PAGE = { dark: hslToHex('220 18% 8%'), light: hslToHex('210 36% 98%') };

/**
 * A category's own colour as drawn on a card of the theme: a colour too close to
 * the card (a dark purple on the dark theme) is moved toward white, or toward
 * black on the light theme, just far enough to stand out at 3:1. Colours that
 * already do are kept as they are.
 */
export function legibleColor(hex: string, theme: string): string {
  const own = channels(hex);
  if (!own) return hex;
  const card = theme === 'dark' ? CARD.dark : CARD.light;
  const target = theme === 'dark' ? 255 : 0;
  const toHex = (c: number[]) => `#${c.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('')}`;
  for (let step = 0; step <= 20; step++) {
    const mixed = toHex(own.map((v) => v + ((target - v) * step) / 20));
    if (contrastRatio(mixed, card) >= 3) return step === 0 ? hex : mixed;
  }
  return toHex([target, target, target]);
}

const toHex = (c: number[]) => `#${c.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('')}`;

/**
 * A category's colour for text on a chip tinted with that colour (the colour at
 * `tint` opacity over a card of the theme): moved toward black on the light
 * theme, toward white on the dark one, just far enough for 4.5:1 against the
 * chip wherever the card lies. Colours that already read so are kept.
 */
export function legibleTextColor(hex: string, theme: string, tint = 0x20 / 255): string {
  const own = channels(hex);
  if (!own) return hex;
  const dark = theme === 'dark';
  const chips = [dark ? CARD.dark : CARD.light, dark ? PAGE.dark : PAGE.light].map((base) => {
    const b = channels(base)!;
    return toHex(b.map((v, i) => v + (own[i] - v) * tint));
  });
  const target = dark ? 255 : 0;
  for (let step = 0; step <= 40; step++) {
    const mixed = toHex(own.map((v) => v + ((target - v) * step) / 40));
    if (chips.every((chip) => contrastRatio(mixed, chip) >= 4.5)) return step === 0 ? hex : mixed;
  }
  return toHex([target, target, target]);
}
