// Colours of the report charts, derived from the hue of the current primary
// colour so that charts follow the theme colour the user picked. Everything
// here is a plain CSS colour text; a fresh object is built at each call.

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

const DEFAULT_PRIMARY: PrimaryHsl = { hue: 198, saturation: 32, lightness: 76 };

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

const hsl = (h: number, s: number, l: number) => `hsl(${h}, ${s}%, ${l}%)`;
const hsla = (h: number, s: number, l: number, a: number) => `hsla(${h}, ${s}%, ${l}%, ${a})`;

export function chartTheme(theme: string): ChartTheme {
  const H = primaryHue();
  const dark = theme === 'dark';
  if (dark) {
    const active = hsl(H, 34, 60);
    const palette = [active, hsl(H - 8, 30, 64), hsl(H + 14, 16, 56), hsl(H + 40, 26, 60), hsl(220, 12, 50)];
    return {
      tooltip: { background: hsl(220, 18, 10), border: hsl(220, 14, 24), text: hsl(210, 20, 96) },
      axis: { line: hsl(220, 14, 22), text: hsl(220, 8, 65), split: hsl(220, 14, 20) },
      heatmap: {
        range: [hsl(220, 12, 18), hsl(H, 18, 34), hsl(H, 26, 44), hsl(H, 34, 56), hsl(H, 38, 62)],
        denseRange: [hsl(220, 12, 16), hsl(H, 16, 30), hsl(H, 24, 40), hsl(H, 32, 52), hsl(H, 38, 60)],
        cellBorder: hsl(220, 18, 9),
        cellBase: hsl(220, 14, 14),
        shadow: 'rgba(0, 0, 0, 0.35)',
      },
      pie: { border: hsl(220, 18, 9), label: hsl(210, 20, 96) },
      series: { active, idle: hsl(220, 10, 42) },
      line: { stroke: active, areaFrom: hsla(H, 34, 60, 0.28), areaTo: hsla(H, 34, 60, 0) },
      palette,
      categoryColors: {
        development: palette[0],
        design: palette[1],
        communication: palette[2],
        tools: palette[3],
        entertainment: hsl(220, 12, 50),
        other: hsl(220, 10, 40),
      },
      appColors: {
        vscode: active,
        code: active,
        cursor: hsl(H, 34, 56),
        chrome: hsl(H + 14, 16, 56),
        firefox: hsl(H + 14, 16, 52),
        safari: hsl(H + 14, 18, 58),
        arc: hsl(H + 14, 18, 54),
        terminal: hsl(220, 12, 48),
        iterm2: hsl(220, 12, 48),
        figma: hsl(H - 8, 30, 64),
        slack: hsl(H + 40, 26, 60),
        discord: hsl(H + 40, 26, 56),
        wechat: hsl(H + 40, 26, 58),
        notion: hsl(220, 10, 44),
        spotify: hsl(H, 28, 56),
      },
    };
  }
  const active = hsl(H, 40, 40);
  const palette = [active, hsl(H - 8, 34, 50), hsl(H + 14, 18, 46), hsl(H + 40, 30, 52), hsl(220, 10, 60)];
  return {
    tooltip: { background: hsl(210, 36, 98), border: hsl(210, 18, 86), text: hsl(220, 15, 12) },
    axis: { line: hsl(210, 18, 82), text: hsl(220, 10, 45), split: hsl(210, 18, 84) },
    heatmap: {
      range: [hsl(210, 20, 88), hsl(H, 18, 76), hsl(H, 26, 66), hsl(H, 40, 54), hsl(H, 40, 42)],
      denseRange: [hsl(210, 20, 86), hsl(H, 18, 72), hsl(H, 26, 62), hsl(H, 40, 50), hsl(H, 40, 40)],
      cellBorder: hsl(210, 18, 86),
      cellBase: hsl(210, 20, 92),
      shadow: 'rgba(30, 40, 50, 0.18)',
    },
    pie: { border: hsl(210, 30, 94), label: hsl(220, 15, 12) },
    series: { active, idle: hsl(220, 10, 60) },
    line: { stroke: active, areaFrom: hsla(H, 40, 40, 0.22), areaTo: hsla(H, 40, 40, 0) },
    palette,
    categoryColors: {
      development: palette[0],
      design: palette[1],
      communication: palette[2],
      tools: palette[3],
      entertainment: hsl(220, 10, 60),
      other: hsl(220, 10, 50),
    },
    appColors: {
      vscode: active,
      code: active,
      cursor: hsl(H, 38, 42),
      chrome: hsl(H + 14, 18, 46),
      firefox: hsl(H + 14, 18, 44),
      safari: hsl(H + 14, 20, 48),
      arc: hsl(H + 14, 20, 44),
      terminal: hsl(220, 10, 52),
      iterm2: hsl(220, 10, 52),
      figma: hsl(H - 8, 34, 50),
      slack: hsl(H + 40, 30, 52),
      discord: hsl(H + 40, 30, 50),
      wechat: hsl(H + 40, 30, 52),
      notion: hsl(220, 10, 50),
      spotify: hsl(H, 34, 44),
    },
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
  const H = primaryHue();
  const shades: [number, number][] =
    theme === 'dark'
      ? [[50, 55], [42, 52], [34, 49], [26, 46], [18, 43]]
      : [[50, 42], [42, 40], [34, 38], [26, 36], [18, 34]];
  const [s, l] = shades[Math.min(Math.max(0, Math.floor(index)), shades.length - 1)];
  return hsl(H, s, l);
}

/** Colours of the dashboard's category list and donut, one per category in order. */
export function categoryShades(theme: string, count: number): string[] {
  const H = primaryHue();
  const dark = theme === 'dark';
  const s0 = dark ? 34 : 40;
  const l0 = dark ? 60 : 40;
  const d = dark ? -8 : 8;
  const n = Math.max(1, count);
  return Array.from({ length: n }, (_, i) => hsl(H, Math.max(15, s0 - 4 * i), Math.max(25, Math.min(75, l0 + d * i))));
}
