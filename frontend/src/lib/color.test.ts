import { describe, expect, it } from 'vitest';
import { contrastRatio, customForeground, hexToHsl, hslToHex, legibleColor } from './color';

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
