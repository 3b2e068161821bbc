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
