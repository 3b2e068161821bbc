export interface ThemeColorSet {
  key: string;
  name: string;
  primary: string;
  primaryForeground: string;
  ring: string;
}

// Dark-theme values; the style sheet carries the light ones.
export const THEME_COLOR_SETS: readonly ThemeColorSet[] = [
  { key: 'ocean', name: '海洋蓝', primary: '198 32% 76%', primaryForeground: '220 20% 12%', ring: '198 32% 70%' },
  { key: 'emerald', name: '翡翠绿', primary: '160 45% 65%', primaryForeground: '160 30% 10%', ring: '160 45% 55%' },
  { key: 'violet', name: '梦幻紫', primary: '270 40% 72%', primaryForeground: '270 30% 12%', ring: '270 40% 65%' },
  { key: 'rose', name: '玫瑰粉', primary: '350 45% 72%', primaryForeground: '350 30% 12%', ring: '350 45% 65%' },
  { key: 'amber', name: '琥珀橙', primary: '35 50% 68%', primaryForeground: '35 40% 12%', ring: '35 50% 60%' },
  { key: 'slate', name: '石墨灰', primary: '220 15% 65%', primaryForeground: '220 15% 12%', ring: '220 15% 55%' },
  { key: 'cyan', name: '青碧色', primary: '180 50% 60%', primaryForeground: '180 40% 10%', ring: '180 50% 50%' },
  { key: 'indigo', name: '靛青蓝', primary: '230 45% 65%', primaryForeground: '230 35% 10%', ring: '230 45% 55%' },
];
