import { describe, expect, it } from 'vitest';
import { contrastRatio, customForeground, hexToHsl, hslToHex, legibleColor, legibleTextColor } from './color';

describe('custom colour conversions', () => {
  it.each([
    ['200 50% 60%', '#66aacc'],
    ['0 0% 0%', '#000000'],
    ['0 0% 100%', '#ffffff'],
    ['0 100% 50%', '#ff0000'],
    ['120 100% 25%', '#008000'],
  ])('%s <-> %s', (hsl, hex) => {
    expect(hslToHex(hsl)).toBe(hex);
    expect(hexToHsl(hex)).toBe(hsl);
  });

  it.each(['66AACC', '#66AaCc'])('reads %s without "#" or in either case', (hex) => {
    expect(hexToHsl(hex)).toBe('200 50% 60%');
  });

  it.each(['#fff', 'blue', '#12345g', ''])('falls back to the default colour for %j', (hex) => {
    expect(hexToHsl(hex)).toBe('200 50% 60%');
  });

  it.each([
    ['200 50% 60%', '220 20% 12%'],
    ['200 50% 51%', '220 20% 12%'],
    ['200 50% 50%', '0 0% 98%'],
    ['200 50%', '0 0% 98%'],
  ])('text on %s is %s', (hsl, fg) => {
    expect(customForeground(hsl)).toBe(fg);
  });
});

describe('category colours on a card', () => {
  it.each([
    ['#4A154B', 'dark'],
    ['#666666', 'dark'],
    ['#FFD700', 'light'],
    ['#22C55E', 'light'],
  ])('%s is drawn at 3:1 or more on the %s card', (hex, theme) => {
    const card = theme === 'dark' ? hslToHex('220 18% 12%') : hslToHex('210 40% 99%');
    expect(contrastRatio(hex, card)).toBeLessThan(3);
    expect(contrastRatio(legibleColor(hex, theme), card)).toBeGreaterThanOrEqual(3);
  });

  it('keeps a colour that already stands out, and anything that is not a hexadecimal colour', () => {
    expect(legibleColor('#22C55E', 'dark')).toBe('#22C55E');
    expect(legibleColor('#4A154B', 'light')).toBe('#4A154B');
    expect(legibleColor('tomato', 'dark')).toBe('tomato');
  });
});

describe('category colours as chip text', () => {
  const stored = ['#22C55E', '#F24E1E', '#4A154B', '#4285F4', '#FF6D01', '#EF4444', '#666666'];
  const tinted = (base: string, hex: string, alpha: number) => {
    const ch = (h: string) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
    const b = ch(base);
    const o = ch(hex);
    return `#${b.map((v, i) => Math.round(v + (o[i] - v) * alpha).toString(16).padStart(2, '0')).join('')}`;
  };
  it.each([
    ['light', 0x20 / 255], ['light', 0x14 / 255], ['dark', 0x20 / 255], ['dark', 0x14 / 255],
  ])('reads at 4.5:1 on its own tint over the %s card and page (tint %f)', (theme, alpha) => {
    const bases = theme === 'dark' ? ['220 18% 12%', '220 18% 8%'] : ['210 40% 99%', '210 36% 98%'];
    for (const hex of stored) {
      for (const base of bases) {
        expect(contrastRatio(legibleTextColor(hex, theme, alpha), tinted(hslToHex(base), hex, alpha))).toBeGreaterThanOrEqual(4.5);
      }
    }
  });

  it('keeps a colour that already reads, and anything that is not a hexadecimal colour', () => {
    expect(legibleTextColor('#4A154B', 'light')).toBe('#4A154B');
    expect(legibleTextColor('#22C55E', 'dark')).toBe('#22C55E');
    expect(legibleTextColor('tomato', 'light')).toBe('tomato');
  });
});
