import { describe, expect, it } from 'vitest';
import { customForeground, hexToHsl, hslToHex } from './color';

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
