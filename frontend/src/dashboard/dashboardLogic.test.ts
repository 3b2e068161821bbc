import { describe, expect, it } from 'vitest';
import { chartTheme } from '@/components/charts/chartPalette';
import { activityChartOption, categoryChartOption, efficiency, hourSeries, topCount } from './dashboardLogic';

type Formatter = (p: unknown) => string;
const tooltipOf = (option: unknown) => (option as { tooltip: { formatter: Formatter } }).tooltip.formatter;

describe('dashboard figures', () => {
  it('fills the 24 hours from a sparse list', () => {
    const { active, idle } = hourSeries([
      { hour: 3, activeMinutes: 12.5, idleMinutes: 1 },
      { hour: 23, activeMinutes: null, idleMinutes: 60 },
    ]);
    expect(active).toHaveLength(24);
    expect(active[3]).toBe(12.5);
    expect(active[23]).toBe(0);
    expect(idle[23]).toBe(60);
    expect(hourSeries([]).active.every((v) => v === 0)).toBe(true);
  });

  it.each([
    [0, 0, '0%', 0],
    [3600, 900, '25%', 25],
    [3600, 7200, '200%', 100],
    [3, 2, '67%', 200 / 3],
  ])('efficiency of %i s active with %i s focus', (total, focus, text, bar) => {
    const got = efficiency(total, focus);
    expect(got.text).toBe(text);
    expect(got.bar).toBeCloseTo(bar, 9);
  });

  it('counts at most five entries in the ranking pill, five when there are none', () => {
    expect([topCount(0), topCount(3), topCount(12)]).toEqual([5, 3, 5]);
  });

  it('writes chart tooltips with names escaped', () => {
    const theme = chartTheme('dark');
    const pie = categoryChartOption(theme, [{ name: '<img src=x onerror=alert(1)>', value: 12.345, color: 'red' }], 'No data');
    expect(tooltipOf(pie)({ name: '<img src=x onerror=alert(1)>', value: 12.345 })).toBe('&lt;img src=x onerror=alert(1)&gt;: 12.3%');
    const empty = categoryChartOption(theme, [], 'No data') as { series: { data: { name: string; value: number }[] }[] };
    expect(empty.series[0].data).toEqual([{ name: 'No data', value: 100, itemStyle: { color: theme.series.idle } }]);

    const t = (k: string, v?: Record<string, unknown>) => `${k}=${v?.value ?? ''}`;
    const bar = activityChartOption(theme, [{ hour: 9, activeMinutes: 42.25, idleMinutes: 3 }], 'idle', t);
    expect(tooltipOf(bar)([{ dataIndex: 9 }])).toBe('9:00<br/>dashboard.tooltipActiveTime=42.3<br/>dashboard.tooltipIdleTime=3.0');
  });
});
