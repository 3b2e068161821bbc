import type { ChartOption } from '@/components/charts/EChart';
import { escapeHtml } from '@/lib/utils';
import { tooltipColors, type ChartTheme } from '@/components/charts/chartPalette';

export const HOUR_LABELS: readonly string[] = Array.from({ length: 24 }, (_, h) => `${h}:00`);

/** The tooltip of one hour cell; every text is escaped, the row label included. */
export function hourlyTooltip(rowLabel: string, hour: number, valueText: string): string {
  return `${escapeHtml(rowLabel)}<br/>${hour}:00 - ${hour + 1}:00<br/>${escapeHtml(valueText)}`;
}

/** The hourly grid: 24 hours across, one row per day (oldest at the bottom), coloured by value. */
export function hourlyOption(
  cells: [number, number, number][],
  rowLabels: readonly string[],
  scaleMax: number,
  theme: ChartTheme,
  valueText: (value: number) => string,
): ChartOption {
  const bands = { show: true, areaStyle: { color: ['rgba(128, 128, 128, 0.04)', 'rgba(128, 128, 128, 0.10)'] } };
  return {
    tooltip: {
      position: 'top',
      ...tooltipColors(theme),
      formatter: (p: unknown) => {
        const [hour, row, value] = ((p as { value?: unknown }).value ?? []) as number[];
        return hourlyTooltip(rowLabels[row] ?? '', hour, valueText(value));
      },
    },
    // The bottom margin holds the hour labels and, below them, the colour
    // scale with the value labels over its handles.
    grid: { left: '8%', right: '8%', top: '10%', bottom: 64 },
    xAxis: {
      type: 'category',
      data: [...HOUR_LABELS],
      splitArea: bands,
      axisLabel: { color: theme.axis.text },
      axisLine: { lineStyle: { color: theme.axis.line } },
    },
    yAxis: {
      type: 'category',
      data: [...rowLabels],
      splitArea: bands,
      axisLabel: { color: theme.axis.text },
      axisLine: { lineStyle: { color: theme.axis.line } },
    },
    visualMap: {
      min: 0,
      max: scaleMax,
      calculable: true,
      orient: 'horizontal',
      left: 'center',
      bottom: 0,
      itemWidth: 10,
      itemHeight: 180,
      inRange: { color: theme.heatmap.range.slice(1) },
      textStyle: { color: theme.axis.text },
    },
    series: [
      {
        type: 'heatmap',
        data: cells,
        label: { show: false },
        itemStyle: { borderColor: theme.heatmap.cellBorder, borderWidth: 2, borderRadius: 4 },
        emphasis: { itemStyle: { shadowBlur: 10, shadowColor: theme.heatmap.shadow } },
      },
    ],
  };
}
