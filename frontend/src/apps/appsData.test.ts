import { describe, expect, it } from 'vitest';
import { chartThemeFor } from '@/components/charts/chartPalette';
import { formatDuration } from '@/lib/utils';
import { categoryColor, categoryRingOption, trendMinutes, trendOption } from './appsCharts';
import { periodSpan, shareText, totalSeconds } from './appsData';
import type { TopApp } from '@/reports/types';

const app = (appId: string, totalSeconds: number): TopApp => ({
  appId, processName: `${appId}.exe`, displayName: appId, iconPath: null, totalSeconds, percentage: 1,
});

describe('shares and spans', () => {
  it('takes shares of the listed total, one decimal, halves up', () => {
    const apps = [app('a', 3600), app('b', 1800), app('c', 1800)];
    const total = totalSeconds(apps);
    expect(formatDuration(total)).toBe('2h 0m');
    expect(apps.map((a) => shareText(a.totalSeconds, total))).toEqual(['50.0', '25.0', '25.0']);
    expect(shareText(49, 400)).toBe('12.3');
    expect(shareText(0, 0)).toBe('0.0');
    expect(formatDuration(totalSeconds([]))).toBe('0m');
  });

  it.each([
    ['today', '2026-03-11', '2026-03-11'],
    ['week', '2026-03-09', '2026-03-11'],
    ['month', '2026-03-01', '2026-03-11'],
  ] as const)('%s runs from %s to today', (period, startDate, endDate) => {
    expect(periodSpan(period, new Date(2026, 2, 11, 9))).toEqual({ startDate, endDate });
  });
});

describe('charts', () => {
  const theme = chartThemeFor(false, 200);

  it('colours a category without colour by the palette at its position', () => {
    expect(categoryColor({ color: '#ff0000' }, 3, theme.palette)).toBe('#ff0000');
    expect(categoryColor({ color: '' }, 3, theme.palette)).toBe(theme.palette[3]);
    expect(categoryColor({ color: '' }, 5, theme.palette)).toBe(theme.palette[0]);
  });

  it('escapes category names and the minutes word in tooltips', () => {
    const ring = categoryRingOption(
      [{ categoryId: 'x', name: '<img src=x onerror=alert(1)>', color: '', totalSeconds: 3900, percentage: 0 }],
      (c) => c.name,
      theme,
    ) as { tooltip: { formatter: (p: unknown) => string } };
    expect(ring.tooltip.formatter({ name: '<img src=x onerror=alert(1)>', value: 3900, percent: 100 })).toBe(
      '&lt;img src=x onerror=alert(1)&gt;<br/>1h 5m (100%)',
    );
    const line = trendOption([{ date: '2026-03-07', durationSec: 89 }], theme, '<b>min</b>') as {
      xAxis: { data: string[] };
      series: { data: number[] }[];
      tooltip: { formatter: (p: unknown) => string };
    };
    expect(line.xAxis.data).toEqual(['03-07']);
    expect(line.series[0].data).toEqual([1]);
    expect(line.tooltip.formatter([{ name: '03-07', value: 1 }])).toBe('03-07<br/>1 &lt;b&gt;min&lt;/b&gt;');
  });

  it('draws trend entries as whole minutes', () => {
    expect([89, 29, 90, 3600].map((durationSec) => trendMinutes({ date: '2026-03-07', durationSec }))).toEqual([1, 0, 2, 60]);
  });
});
