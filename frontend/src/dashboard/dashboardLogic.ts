import { escapeHtml } from '@/lib/utils';
import type { ChartOption } from '@/components/charts/EChart';
import { tooltipColors, type ChartTheme } from '@/components/charts/chartPalette';
import type { HourlyBreakdownItem } from './types';

export const HOUR_LABELS: readonly string[] = Array.from({ length: 24 }, (_, h) => `${h}:00`);

/** Active and idle minutes of each of the 24 hours; an hour missing from the list is 0. */
export function hourSeries(items: readonly HourlyBreakdownItem[]): { active: number[]; idle: number[] } {
  const active = new Array<number>(24).fill(0);
  const idle = new Array<number>(24).fill(0);
  for (const item of items) {
    if (!Number.isInteger(item.hour) || item.hour < 0 || item.hour > 23) continue;
    active[item.hour] = item.activeMinutes ?? 0;
    idle[item.hour] = item.idleMinutes ?? 0;
  }
  return { active, idle };
}

/** The efficiency card: focus as a whole percentage of active time, and its bar width (at most 100). */
export function efficiency(totalSec: number, focusSec: number): { text: string; bar: number } {
  if (!(totalSec > 0)) return { text: '0%', bar: 0 };
  const share = (focusSec / totalSec) * 100;
  return { text: `${Math.round(share)}%`, bar: Math.max(0, Math.min(100, share)) };
}

/** The count shown in a ranking card's "top N" pill. */
export function topCount(entries: number): number {
  return entries === 0 ? 5 : Math.min(5, entries);
}

/** The category the reports give activity that no rule or choice of the user sorts. */
export const UNCLASSIFIED_CATEGORY = 'cat_other';

/** True when more than half of a day's categorised time is unclassified. */
export function mostlyUnclassified(items: readonly { categoryId: string; totalSeconds: number }[]): boolean {
  let total = 0;
  let other = 0;
  for (const c of items) {
    const sec = Math.max(0, c.totalSeconds || 0);
    total += sec;
    if (c.categoryId === UNCLASSIFIED_CATEGORY) other += sec;
  }
  return total > 0 && other * 2 > total;
}

export function formatPercent(v: number | null | undefined): string {
  return `${(v ?? 0).toFixed(1)}%`;
}

type Translate = (key: string, values?: Record<string, unknown>) => string;

interface AxisParam {
  dataIndex: number;
}

export function activityChartOption(
  theme: ChartTheme,
  hourly: readonly HourlyBreakdownItem[],
  mode: 'active' | 'idle',
  t: Translate,
): ChartOption {
  const { active, idle } = hourSeries(hourly);
  const color = mode === 'active' ? theme.series.active : theme.series.idle;
  return {
    grid: { left: '3%', right: '4%', bottom: '3%', top: '10%', containLabel: true },
    tooltip: {
      trigger: 'axis',
      axisPointer: { type: 'shadow' },
      ...tooltipColors(theme),
      formatter: (params: AxisParam | AxisParam[]) => {
        const first = Array.isArray(params) ? params[0] : params;
        const i = first?.dataIndex ?? 0;
        return [
          escapeHtml(HOUR_LABELS[i]),
          escapeHtml(t('dashboard.tooltipActiveTime', { value: active[i].toFixed(1) })),
          escapeHtml(t('dashboard.tooltipIdleTime', { value: idle[i].toFixed(1) })),
        ].join('<br/>');
      },
    },
    xAxis: {
      type: 'category',
      data: [...HOUR_LABELS],
      axisLine: { lineStyle: { color: theme.axis.line } },
      axisTick: { show: false },
      axisLabel: { color: theme.axis.text },
    },
    yAxis: {
      type: 'value',
      min: 0,
      max: 60,
      axisLabel: { color: theme.axis.text, formatter: (v: number) => `${v}m` },
      splitLine: { lineStyle: { color: theme.axis.split } },
    },
    series: [
      {
        name: t(mode === 'active' ? 'dashboard.chartActiveTime' : 'dashboard.chartIdleTime'),
        type: 'bar',
        data: mode === 'active' ? active : idle,
        itemStyle: { color, borderRadius: [4, 4, 0, 0] },
      },
    ],
  };
}

export interface CategorySlice {
  name: string;
  value: number;
  color: string;
}

export function categoryChartOption(theme: ChartTheme, slices: readonly CategorySlice[], noDataName: string): ChartOption {
  const data =
    slices.length > 0
      ? slices.map((s) => ({ name: s.name, value: s.value, itemStyle: { color: s.color } }))
      : [{ name: noDataName, value: 100, itemStyle: { color: theme.series.idle } }];
  return {
    tooltip: {
      trigger: 'item',
      ...tooltipColors(theme),
      // Category names come from the user or from restored data.
      formatter: (p: { name: string; value: number }) => `${escapeHtml(p.name)}: ${Number(p.value ?? 0).toFixed(1)}%`,
    },
    series: [
      {
        type: 'pie',
        radius: ['55%', '80%'],
        itemStyle: { borderRadius: 6, borderColor: theme.pie.border, borderWidth: 2 },
        label: { show: false },
        labelLine: { show: false },
        data,
      },
    ],
  };
}
