import type { ChartOption } from '@/components/charts/EChart';
import { tooltipColors, type ChartTheme } from '@/components/charts/chartPalette';
import { escapeHtml, formatDuration } from '@/lib/utils';
import type { CategoryBreakdownItem } from '@/reports/types';
import type { AppDayTrend } from './types';

/** A category without a colour of its own takes the palette colour of its position. */
export function categoryColor(item: Pick<CategoryBreakdownItem, 'color'>, index: number, palette: readonly string[]): string {
  return item.color || palette[index % palette.length];
}

/** Ring of the categories by seconds; the names come from stored data and are escaped in the tooltip. */
export function categoryRingOption(
  items: readonly CategoryBreakdownItem[],
  nameOf: (item: CategoryBreakdownItem) => string,
  theme: ChartTheme,
): ChartOption {
  return {
    tooltip: {
      trigger: 'item',
      ...tooltipColors(theme),
      formatter: (p: unknown) => {
        const { name, value, percent } = p as { name?: unknown; value?: unknown; percent?: unknown };
        return `${escapeHtml(name)}<br/>${escapeHtml(formatDuration(Number(value)))} (${escapeHtml(percent)}%)`;
      },
    },
    series: [
      {
        type: 'pie',
        radius: ['40%', '70%'],
        avoidLabelOverlap: false,
        itemStyle: { borderRadius: 8, borderColor: theme.pie.border, borderWidth: 3 },
        // Labels keep to the chart's edges and wrap there instead of being cut off in a narrow card.
        label: {
          show: true,
          position: 'outside',
          formatter: '{b}: {d}%',
          color: theme.pie.label,
          alignTo: 'edge',
          edgeDistance: 4,
          overflow: 'break',
        },
        // Labels stay where their slices put them; one that would cover another is left out
        // (the tooltip still names every slice).
        labelLayout: { hideOverlap: true },
        data: items.map((c, i) => ({
          name: nameOf(c),
          value: c.totalSeconds,
          itemStyle: { color: categoryColor(c, i, theme.palette) },
        })),
      },
    ],
  };
}

/** Minutes drawn for a trend entry: whole minutes, halves up (89 s → 1, 29 s → 0). */
export function trendMinutes(entry: AppDayTrend): number {
  return Math.round(entry.durationSec / 60);
}

export function trendOption(trend: readonly AppDayTrend[], theme: ChartTheme, minutesWord: string): ChartOption {
  const color = theme.series.active;
  return {
    grid: { top: 8, right: 8, bottom: 24, left: 40 },
    tooltip: {
      trigger: 'axis',
      ...tooltipColors(theme),
      formatter: (params: unknown) => {
        const p = (Array.isArray(params) ? params[0] : params) as { name?: unknown; value?: unknown } | undefined;
        return `${escapeHtml(p?.name)}<br/>${Math.round(Number(p?.value ?? 0))} ${escapeHtml(minutesWord)}`;
      },
    },
    xAxis: {
      type: 'category',
      data: trend.map((d) => d.date.slice(5)),
      axisLabel: { fontSize: 10, color: theme.axis.text },
      axisLine: { lineStyle: { color: theme.axis.line } },
    },
    yAxis: {
      type: 'value',
      axisLabel: { fontSize: 10, formatter: '{value}m', color: theme.axis.text },
      splitLine: { lineStyle: { color: theme.axis.split } },
    },
    series: [
      {
        type: 'line',
        smooth: true,
        data: trend.map(trendMinutes),
        lineStyle: { width: 2, color },
        itemStyle: { color },
        symbol: 'circle',
        symbolSize: 6,
        areaStyle: { color, opacity: 0.2 },
      },
    ],
  };
}
