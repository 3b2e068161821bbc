import { useMemo } from 'react';
import { useChartColors } from '@/components/charts/chartTheme';
import { useUiStore } from '@/stores/ui';

/**
 * The chart colours of the heatmap and applications views. The scales are
 * shades of the primary hue so that they follow the chosen theme colour; the
 * greys are fixed per light or dark theme.
 */
export interface ViewChartTheme {
  tooltip: { background: string; border: string; text: string };
  axis: { line: string; text: string; split: string };
  heatmap: { range: string[]; denseRange: string[]; cellBorder: string; shadow: string };
  pie: { border: string; label: string };
  series: { active: string };
  palette: string[];
}

export const DEFAULT_HUE = 198;

/** The hue of a colour written hsl(h s% l%) or as the bare triple; the default hue otherwise. */
export function hueOf(color: string): number {
  const inner = /hsla?\(([^)]*)\)/.exec(color)?.[1] ?? color;
  const parts = inner.trim().split(/[\s,]+/);
  if (parts.length < 3) return DEFAULT_HUE;
  const h = parseFloat(parts[0]);
  return Number.isFinite(h) ? h : DEFAULT_HUE;
}

const hsl = (h: number, s: number, l: number) => `hsl(${h}, ${s}%, ${l}%)`;

export function viewChartTheme(dark: boolean, h: number): ViewChartTheme {
  if (dark) {
    return {
      tooltip: { background: hsl(220, 18, 10), border: hsl(220, 14, 24), text: hsl(210, 20, 96) },
      axis: { line: hsl(220, 14, 22), text: hsl(220, 8, 65), split: hsl(220, 14, 20) },
      heatmap: {
        range: [hsl(220, 12, 18), hsl(h, 18, 34), hsl(h, 26, 44), hsl(h, 34, 56), hsl(h, 38, 62)],
        denseRange: [hsl(220, 12, 16), hsl(h, 16, 30), hsl(h, 24, 40), hsl(h, 32, 52), hsl(h, 38, 60)],
        cellBorder: hsl(220, 18, 9),
        shadow: 'rgba(0, 0, 0, 0.35)',
      },
      pie: { border: hsl(220, 18, 9), label: hsl(210, 20, 96) },
      series: { active: hsl(h, 34, 60) },
      palette: [hsl(h, 34, 60), hsl(h - 8, 30, 64), hsl(h + 14, 16, 56), hsl(h + 40, 26, 60), hsl(220, 12, 50)],
    };
  }
  return {
    tooltip: { background: hsl(210, 36, 98), border: hsl(210, 18, 86), text: hsl(220, 15, 12) },
    axis: { line: hsl(210, 18, 82), text: hsl(220, 10, 45), split: hsl(210, 18, 84) },
    heatmap: {
      range: [hsl(210, 20, 88), hsl(h, 18, 76), hsl(h, 26, 66), hsl(h, 40, 54), hsl(h, 40, 42)],
      denseRange: [hsl(210, 20, 86), hsl(h, 18, 72), hsl(h, 26, 62), hsl(h, 40, 50), hsl(h, 40, 40)],
      cellBorder: hsl(210, 18, 86),
      shadow: 'rgba(30, 40, 50, 0.18)',
    },
    pie: { border: hsl(210, 30, 94), label: hsl(220, 15, 12) },
    series: { active: hsl(h, 40, 40) },
    palette: [hsl(h, 40, 40), hsl(h - 8, 34, 50), hsl(h + 14, 18, 46), hsl(h + 40, 30, 52), hsl(220, 10, 60)],
  };
}

/** The view colours for the store's theme and the primary colour the shell applied last. */
export function useViewChartTheme(): ViewChartTheme {
  const dark = useUiStore((s) => s.theme) === 'dark';
  const { primary } = useChartColors();
  return useMemo(() => viewChartTheme(dark, hueOf(primary)), [dark, primary]);
}
