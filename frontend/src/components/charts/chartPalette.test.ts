import { afterEach, describe, expect, it } from 'vitest';
import { appColor, categoryShades, chartTheme, primaryHue, rankColor } from './chartPalette';

afterEach(() => document.documentElement.style.removeProperty('--primary'));

describe('chart colours', () => {
  it('follows the hue of the primary colour and falls back to 198', () => {
    document.documentElement.style.setProperty('--primary', '262 83% 58%');
    expect(primaryHue()).toBe(262);
    expect(chartTheme('dark').series.active).toBe('hsl(262, 34%, 60%)');
    expect(chartTheme('light').series.active).toBe('hsl(262, 40%, 40%)');
    expect(chartTheme('dark').palette[1]).toBe('hsl(254, 30%, 64%)');
    expect(chartTheme('light').line.areaFrom).toBe('hsla(262, 40%, 40%, 0.22)');
    for (const bad of ['262 83%', 'abc def ghi', '']) {
      document.documentElement.style.setProperty('--primary', bad);
      expect(primaryHue(), bad).toBe(198);
    }
  });

  it('treats every theme but "dark" as light', () => {
    expect(chartTheme('sepia')).toEqual(chartTheme('light'));
    expect(chartTheme('dark').tooltip.background).toBe('hsl(220, 18%, 10%)');
  });

  it('gives an application its own colour regardless of case, else a palette colour fixed by its name', () => {
    document.documentElement.style.setProperty('--primary', '100 50% 50%');
    const t = chartTheme('dark');
    expect(appColor('dark', 'Code')).toBe(t.appColors.code);
    expect(appColor('dark', 'code')).toBe(appColor('dark', 'Code'));
    // "ab" sums to 97 + 98 = 195, and 195 mod 5 = 0.
    expect(appColor('dark', 'AB')).toBe(t.palette[0]);
    // "toString" is not an application of the table.
    expect(appColor('dark', 'toString')).toMatch(/^hsl\(/);
  });

  it('shades ranks and categories from the primary hue within their bounds', () => {
    document.documentElement.style.setProperty('--primary', '10 50% 50%');
    expect(rankColor('dark', 0)).toBe('hsl(10, 50%, 55%)');
    expect(rankColor('light', 9)).toBe('hsl(10, 18%, 34%)');
    const dark = categoryShades('dark', 8);
    expect(dark[0]).toBe('hsl(10, 34%, 60%)');
    expect(dark[7]).toBe('hsl(10, 15%, 25%)');
    expect(categoryShades('light', 0)).toEqual(['hsl(10, 40%, 40%)']);
    expect(categoryShades('light', 6)[5]).toBe('hsl(10, 20%, 75%)');
  });
});
