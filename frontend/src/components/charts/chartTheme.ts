import { useEffect, useState } from 'react';

/** Raised on the window after the shell has written new theme tokens onto the root element. */
export const THEME_APPLIED_EVENT = 'dayweaver:theme-applied';

export interface ChartColors {
  primary: string;
  foreground: string;
  muted: string;
  mutedForeground: string;
  border: string;
  card: string;
  accent: string;
  destructive: string;
}

function token(style: CSSStyleDeclaration, name: string, fallback: string): string {
  const raw = style.getPropertyValue(`--${name}`).trim();
  return `hsl(${raw || fallback})`;
}

/** Reads the current theme tokens as colours charts can use. */
export function readChartColors(root: HTMLElement = document.documentElement): ChartColors {
  const s = getComputedStyle(root);
  return {
    primary: token(s, 'primary', '198 32% 76%'),
    foreground: token(s, 'foreground', '210 20% 96%'),
    muted: token(s, 'muted', '220 14% 16%'),
    mutedForeground: token(s, 'muted-foreground', '220 8% 66%'),
    border: token(s, 'border', '220 14% 24%'),
    card: token(s, 'card', '220 18% 12%'),
    accent: token(s, 'accent', '32 35% 72%'),
    destructive: token(s, 'destructive', '8 55% 56%'),
  };
}

/**
 * The theme colours, read again each time the shell applies a new theme. The
 * shell writes the tokens in an effect of the root, which runs after the
 * effects of the views, so listening for its event (rather than for the store)
 * is what keeps charts from showing the previous theme.
 */
export function useChartColors(): ChartColors {
  const [colors, setColors] = useState<ChartColors>(() => readChartColors());
  useEffect(() => {
    const update = () => setColors(readChartColors());
    window.addEventListener(THEME_APPLIED_EVENT, update);
    return () => window.removeEventListener(THEME_APPLIED_EVENT, update);
  }, []);
  return colors;
}
