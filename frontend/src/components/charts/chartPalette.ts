// Colours of the report charts, derived from the hue of the current primary
// colour so that charts follow the theme colour the user picked. Everything
// here is a plain CSS colour text; a fresh object is built at each call.
import { useMemo } from 'react';
import { useUiStore } from '@/stores/ui';
import { useChartColors } from './chartTheme';

export interface PrimaryHsl {
  hue: number;
  saturation: number;
  lightness: number;
}

export interface ChartTheme {
  tooltip: { background: string; border: string; text: string };
  axis: { line: string; text: string; split: string };
  heatmap: { range: string[]; denseRange: string[]; cellBorder: string; cellBase: string; shadow: string };
  pie: { border: string; label: string };
  series: { active: string; idle: string };
  line: { stroke: string; areaFrom: string; areaTo: string };
  palette: string[];
  categoryColors: {
    development: string;
    design: string;
    communication: string;
    tools: string;
    entertainment: string;
    other: string;
  };
  appColors: Record<string, string>;
}

export const DEFAULT_HUE = 198;
const DEFAULT_PRIMARY: PrimaryHsl = { hue: DEFAULT_HUE, saturation: 32, lightness: 76 };

function readPrimaryProperty(): string {
  return getComputedStyle(document.documentElement).getPropertyValue('--primary');
}

/** Hue, saturation and lightness of the `--primary` property ("198 32% 76%"). */
export function primaryHsl(): PrimaryHsl {
  try {
    const parts = readPrimaryProperty().trim().split(/\s+/);
    if (parts.length < 3) return { ...DEFAULT_PRIMARY };
    const [hue, saturation, lightness] = parts.map((p) => Number.parseFloat(p));
    // A property that does not read as numbers would give "hsl(NaN, …)", which
    // the browser drops: keep the default hue instead.
    if (!Number.isFinite(hue)) return { ...DEFAULT_PRIMARY };
    return { hue, saturation, lightness };
  } catch {
    return { ...DEFAULT_PRIMARY };
  }
}

export function primaryHue(): number {
  return primaryHsl().hue;
}

/** The hue of a colour written hsl(h s% l%) or as the bare triple; the default hue otherwise. */
export function hueOf(color: string): number {
  const inner = /hsla?\(([^)]*)\)/.exec(color)?.[1] ?? color;
  const parts = inner.trim().split(/[\s,]+/);
  if (parts.length < 3) return DEFAULT_HUE;
  const h = parseFloat(parts[0]);
  return Number.isFinite(h) ? h : DEFAULT_HUE;
}

const hsl = (h: number, s: number, l: number) => `hsl(${h}, ${s}%, ${l}%)`;
const hsla = (h: number, s: number, l: number, a: number) => `hsla(${h}, ${s}%, ${l}%, ${a})`;

/** A shade of the primary hue: offset from the hue, saturation and lightness. */
type Shade = readonly [dh: number, s: number, l: number];
/** A fixed colour (the greys) or a shade of the primary hue. */
type Tone = string | Shade;

interface Tones {
  tooltip: ChartTheme['tooltip'];
  axis: ChartTheme['axis'];
  heatmap: { range: Tone[]; denseRange: Tone[]; cellBorder: string; cellBase: string; shadow: string };
  pie: ChartTheme['pie'];
  active: Shade;
  idle: string;
  areaAlpha: number;
  /** Five colours; the fifth also colours entertainment. */
  palette: Tone[];
  other: string;
  apps: Record<string, Tone>;
  /** Saturation and lightness of the five ranks. */
  ranks: readonly (readonly [number, number])[];
  /** Lightness step between the categories of the dashboard. */
  categoryStep: number;
}

const DARK: Tones = {
  tooltip: { background: hsl(220, 18, 10), border: hsl(220, 14, 24), text: hsl(210, 20, 96) },
  axis: { line: hsl(220, 14, 22), text: hsl(220, 8, 65), split: hsl(220, 14, 20) },
  heatmap: {
    range: [hsl(220, 12, 18), [0, 18, 34], [0, 26, 44], [0, 34, 56], [0, 38, 62]],
    denseRange: [hsl(220, 12, 16), [0, 16, 30], [0, 24, 40], [0, 32, 52], [0, 38, 60]],
    cellBorder: hsl(220, 18, 9),
    cellBase: hsl(220, 14, 14),
    shadow: 'rgba(0, 0, 0, 0.35)',
  },
  pie: { border: hsl(220, 18, 9), label: hsl(210, 20, 96) },
  active: [0, 34, 60],
  idle: hsl(220, 10, 42),
  areaAlpha: 0.28,
  palette: [[0, 34, 60], [-8, 30, 64], [14, 16, 56], [40, 26, 60], hsl(220, 12, 50)],
  other: hsl(220, 10, 40),
  apps: {
    vscode: [0, 34, 60],
    code: [0, 34, 60],
    cursor: [0, 34, 56],
    chrome: [14, 16, 56],
    firefox: [14, 16, 52],
    safari: [14, 18, 58],
    arc: [14, 18, 54],
    terminal: hsl(220, 12, 48),
    iterm2: hsl(220, 12, 48),
    figma: [-8, 30, 64],
    slack: [40, 26, 60],
    discord: [40, 26, 56],
    wechat: [40, 26, 58],
    notion: hsl(220, 10, 44),
    spotify: [0, 28, 56],
  },
  ranks: [[50, 55], [42, 52], [34, 49], [26, 46], [18, 43]],
  categoryStep: -8,
};

const LIGHT: Tones = {
  tooltip: { background: hsl(210, 36, 98), border: hsl(210, 18, 86), text: hsl(220, 15, 12) },
  axis: { line: hsl(210, 18, 82), text: hsl(220, 10, 45), split: hsl(210, 18, 84) },
  heatmap: {
    range: [hsl(210, 20, 88), [0, 18, 76], [0, 26, 66], [0, 40, 54], [0, 40, 42]],
    denseRange: [hsl(210, 20, 86), [0, 18, 72], [0, 26, 62], [0, 40, 50], [0, 40, 40]],
    cellBorder: hsl(210, 18, 86),
    cellBase: hsl(210, 20, 92),
    shadow: 'rgba(30, 40, 50, 0.18)',
  },
  pie: { border: hsl(210, 30, 94), label: hsl(220, 15, 12) },
  active: [0, 40, 40],
  idle: hsl(220, 10, 60),
  areaAlpha: 0.22,
  palette: [[0, 40, 40], [-8, 34, 50], [14, 18, 46], [40, 30, 52], hsl(220, 10, 60)],
  other: hsl(220, 10, 50),
  apps: {
    vscode: [0, 40, 40],
    code: [0, 40, 40],
    cursor: [0, 38, 42],
    chrome: [14, 18, 46],
    firefox: [14, 18, 44],
    safari: [14, 20, 48],
    arc: [14, 20, 44],
    terminal: hsl(220, 10, 52),
    iterm2: hsl(220, 10, 52),
    figma: [-8, 34, 50],
    slack: [40, 30, 52],
    discord: [40, 30, 50],
    wechat: [40, 30, 52],
    notion: hsl(220, 10, 50),
    spotify: [0, 34, 44],
  },
  ranks: [[50, 42], [42, 40], [34, 38], [26, 36], [18, 34]],
  categoryStep: 8,
};

const tonesOf = (theme: string) => (theme === 'dark' ? DARK : LIGHT);

/** The chart colours of a light or dark theme around the primary hue h. */
export function chartThemeFor(dark: boolean, h: number): ChartTheme {
  const t = dark ? DARK : LIGHT;
  const paint = (tone: Tone) => (typeof tone === 'string' ? tone : hsl(h + tone[0], tone[1], tone[2]));
  const [, s, l] = t.active;
  const active = paint(t.active);
  const palette = t.palette.map(paint);
  return {
    tooltip: { ...t.tooltip },
    axis: { ...t.axis },
    heatmap: {
      range: t.heatmap.range.map(paint),
      denseRange: t.heatmap.denseRange.map(paint),
      cellBorder: t.heatmap.cellBorder,
      cellBase: t.heatmap.cellBase,
      shadow: t.heatmap.shadow,
    },
    pie: { ...t.pie },
    series: { active, idle: t.idle },
    line: { stroke: active, areaFrom: hsla(h, s, l, t.areaAlpha), areaTo: hsla(h, s, l, 0) },
    palette,
    categoryColors: {
      development: palette[0],
      design: palette[1],
      communication: palette[2],
      tools: palette[3],
      entertainment: palette[4],
      other: t.other,
    },
    appColors: Object.fromEntries(Object.entries(t.apps).map(([name, tone]) => [name, paint(tone)])),
  };
}

/** The chart colours of a store theme ("dark", or anything else for light) around the current primary hue. */
export function chartTheme(theme: string): ChartTheme {
  return chartThemeFor(theme === 'dark', primaryHue());
}

/** The chart colours for the store's theme and the primary colour the shell applied last. */
export function useChartTheme(): ChartTheme {
  const dark = useUiStore((s) => s.theme) === 'dark';
  const { primary } = useChartColors();
  return useMemo(() => chartThemeFor(dark, hueOf(primary)), [dark, primary]);
}

/** The colours of a chart tooltip, to spread into its ECharts options. */
export function tooltipColors(theme: ChartTheme) {
  return {
    backgroundColor: theme.tooltip.background,
    borderColor: theme.tooltip.border,
    textStyle: { color: theme.tooltip.text },
  };
}

/** The colour of one application: its own entry, else a palette colour fixed by its name. */
export function appColor(theme: string, appName: string): string {
  const ct = chartTheme(theme);
  const name = (appName ?? '').toLowerCase();
  if (Object.prototype.hasOwnProperty.call(ct.appColors, name)) return ct.appColors[name];
  let sum = 0;
  for (let i = 0; i < name.length; i++) sum += name.charCodeAt(i);
  return ct.palette[sum % ct.palette.length];
}

/** The accent colour of a ranking entry at a 0-based rank; ranks past the fifth share the fifth. */
export function rankColor(theme: string, index: number): string {
  const { ranks } = tonesOf(theme);
  const [s, l] = ranks[Math.min(Math.max(0, Math.floor(index)), ranks.length - 1)];
  return hsl(primaryHue(), s, l);
}

/** Colours of the dashboard's category list and donut, one per category in order. */
export function categoryShades(theme: string, count: number): string[] {
  const H = primaryHue();
  const { active, categoryStep } = tonesOf(theme);
  const [, s0, l0] = active;
  const n = Math.max(1, count);
  return Array.from({ length: n }, (_, i) =>
    hsl(H, Math.max(15, s0 - 4 * i), Math.max(25, Math.min(75, l0 + categoryStep * i))),
  );
}
