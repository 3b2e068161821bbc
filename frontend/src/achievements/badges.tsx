import { useId, type ReactNode } from 'react';
import { cn } from '@/lib/utils';
import { GLYPHS, type GlyphName } from './glyphs';

// Every achievement has a badge: one 80 × 80 vector drawing made of a
// gradient, a frame filled with a dark tint of the badge's hue, and a glyph
// that tells the achievement. The drawings are rows of data (BADGE_SPECS)
// rendered by one component, so a badge is changed by editing its row.

export type BadgeShape = 'hexagon' | 'circle' | 'disc' | 'diamond' | 'octagon' | 'shield' | 'star' | 'square' | 'polygon';

export interface BadgeSpec {
  /** Gradient id; the glow filter takes this id followed by "g". */
  id: string;
  /** Gradient stops from the top-left to the bottom-right corner (two to four). */
  colors: readonly string[];
  fill: string;
  shape: BadgeShape;
  glyph: GlyphName;
  caption?: string;
  /** Text drawn in place of (or beside) the glyph, for badges that show a figure. */
  glyphText?: { text: string; size: number; x?: number; y?: number };
  radial?: boolean;
  glow?: boolean;
  /** A faint second outline inside the frame. */
  inner?: boolean;
}

const HEXAGON = '40,6 68,22 68,58 40,74 12,58 12,22';
const DIAMOND = '40,6 70,40 40,74 10,40';
const SHIELD = 'M40 6 L67 15 V37 C67 55 55 67 40 74 C25 67 13 55 13 37 V15 Z';

function ring(points: number, outer: number, inner = outer, offset = 0): string {
  return Array.from({ length: points }, (_, i) => {
    const r = i % 2 === 0 ? outer : inner;
    const a = offset + (2 * Math.PI * i) / points - Math.PI / 2;
    return `${(40 + r * Math.cos(a)).toFixed(2)},${(40 + r * Math.sin(a)).toFixed(2)}`;
  }).join(' ');
}

const OCTAGON = ring(8, 34, 34, Math.PI / 8);
const STAR = ring(24, 35, 30);
const DECAGON = ring(10, 34);

function Frame({ shape, scale = 1, ...paint }: { shape: BadgeShape; scale?: number; fill: string; stroke: string; strokeWidth: number; opacity?: number }) {
  const transform = scale === 1 ? undefined : `translate(40 40) scale(${scale}) translate(-40 -40)`;
  const props = { ...paint, transform, strokeLinejoin: 'round' as const };
  switch (shape) {
    case 'circle':
      return <circle cx="40" cy="40" r="32" {...props} />;
    case 'disc':
      return <circle cx="40" cy="40" r="30" {...props} />;
    case 'diamond':
      return <polygon points={DIAMOND} {...props} />;
    case 'octagon':
      return <polygon points={OCTAGON} {...props} />;
    case 'shield':
      return <path d={SHIELD} {...props} />;
    case 'star':
      return <polygon points={STAR} {...props} />;
    case 'square':
      return <rect x="10" y="10" width="60" height="60" rx="15" {...props} />;
    case 'polygon':
      return <polygon points={DECAGON} {...props} />;
    default:
      return <polygon points={HEXAGON} {...props} />;
  }
}

interface DrawProps {
  size?: number;
  className?: string;
}

/** Draws one badge row. Ids get a per-instance suffix: the same badge may be on screen twice. */
export function BadgeSvg({ spec, size, className, children }: DrawProps & { spec: BadgeSpec; children?: ReactNode }) {
  const instance = useId().replace(/[^a-zA-Z0-9_-]/g, '');
  const gid = `${spec.id}-${instance}`;
  const fid = `${spec.id}g-${instance}`;
  const paint = `url(#${gid})`;
  const glow = spec.glow !== false ? `url(#${fid})` : undefined;
  const stops = spec.colors.map((c, i) => <stop key={i} offset={`${(i / (spec.colors.length - 1)) * 100}%`} stopColor={c} />);
  const captionY = spec.shape === 'circle' || spec.shape === 'disc' ? 66 : 68;
  const lifted = spec.caption ? 'translate(40 34) scale(0.78) translate(-40 -38)' : undefined;
  return (
    <svg
      viewBox="0 0 80 80"
      width={size}
      height={size}
      className={cn('block', size === undefined && 'h-full w-full', className)}
      data-badge={spec.id}
      aria-hidden="true"
    >
      <defs>
        {spec.radial ? (
          <radialGradient id={gid} cx="40" cy="34" r="44" gradientUnits="userSpaceOnUse">
            {stops}
          </radialGradient>
        ) : (
          <linearGradient id={gid} x1="0" y1="0" x2="80" y2="80" gradientUnits="userSpaceOnUse">
            {stops}
          </linearGradient>
        )}
        <filter id={fid} x="-50%" y="-50%" width="200%" height="200%">
          <feGaussianBlur stdDeviation="2" result="blur" />
          <feMerge>
            <feMergeNode in="blur" />
            <feMergeNode in="SourceGraphic" />
          </feMerge>
        </filter>
      </defs>
      <Frame shape={spec.shape} fill={spec.fill} stroke={paint} strokeWidth={2} />
      {spec.inner && <Frame shape={spec.shape} scale={0.82} fill="none" stroke={paint} strokeWidth={1} opacity={0.35} />}
      <g fill="none" stroke={paint} strokeWidth={2.5} strokeLinecap="round" strokeLinejoin="round" filter={glow} transform={lifted}>
        {GLYPHS[spec.glyph](paint)}
        {spec.glyphText && (
          <text x={spec.glyphText.x ?? 40} y={spec.glyphText.y ?? 40} textAnchor="middle" dominantBaseline="middle" fontFamily="ui-monospace, monospace" fontWeight="bold" fontSize={spec.glyphText.size} fill={paint} stroke="none">
            {spec.glyphText.text}
          </text>
        )}
        {children}
      </g>
      {spec.caption && (
        <text x="40" y={captionY} textAnchor="middle" fontFamily="ui-monospace, monospace" fontWeight="bold" fontSize="7" fill={paint}>
          {spec.caption}
        </text>
      )}
    </svg>
  );
}

export interface BadgeFrameProps extends DrawProps {
  id: string;
  from: string;
  to: string;
  fill: string;
  shape?: 'hexagon' | 'circle' | 'diamond';
  caption?: string;
  glyph: GlyphName;
  glyphText?: BadgeSpec['glyphText'];
}

/** The shared shell of the newer badges: two-stop gradient, glow, a frame and an optional caption. */
export function BadgeFrame({ id, from, to, fill, shape = 'hexagon', caption, glyph, glyphText, size, className }: BadgeFrameProps) {
  return <BadgeSvg spec={{ id, colors: [from, to], fill, shape, caption, glyph, glyphText }} size={size} className={className} />;
}

// [achievement id, gradient id, from, to, frame fill, shape, caption, glyph]
type FrameRow = [string, string, string, string, string, BadgeFrameProps['shape'], string | undefined, GlyphName];

export const FRAME_BADGES: readonly FrameRow[] = [
  ['ach_focus_5h', 'bw01', '#fde68a', '#f59e0b', '#1a1400', 'hexagon', '5h', 'target'],
  ['ach_focus_25h', 'bw02', '#a5f3fc', '#0891b2', '#041418', 'hexagon', '25h', 'mountain'],
  ['ach_focus_75h', 'bw03', '#bfdbfe', '#1d4ed8', '#050a1e', 'hexagon', '75h', 'mountain'],
  ['ach_focus_750h', 'bw04', '#ddd6fe', '#7c3aed', '#0f0524', 'hexagon', '750h', 'volcano'],
  ['ach_focus_1500h', 'bw05', '#fbcfe8', '#a21caf', '#1a041a', 'diamond', '1500h', 'mountain'],
  ['ach_focus_day_30m', 'bw06', '#bbf7d0', '#16a34a', '#041a0a', 'circle', '30m', 'leaf'],
  ['ach_focus_day_3h', 'bw07', '#86efac', '#059669', '#04180f', 'circle', '3h', 'sprout'],
  ['ach_focus_day_6h', 'bw08', '#5eead4', '#0f766e', '#04141a', 'circle', '6h', 'pine'],
  ['ach_focus_day_8h', 'bw09', '#c4b5fd', '#4c1d95', '#0a0424', 'circle', '8h', 'tree'],
  ['ach_focus_session_30m', 'bw10', '#fed7aa', '#ea580c', '#1a0a04', 'hexagon', undefined, 'bubbles'],
  ['ach_focus_session_60m', 'bw11', '#fca5a5', '#b91c1c', '#1a0404', 'hexagon', undefined, 'spiral'],
  ['ach_focus_session_3h', 'bw12', '#f0abfc', '#86198f', '#1a0418', 'hexagon', '3h', 'wave'],
  ['ach_active_2h', 'bw13', '#fef08a', '#ca8a04', '#1a1400', 'hexagon', '2h', 'bolt'],
  ['ach_active_10h', 'bw14', '#fde68a', '#d97706', '#1a0e00', 'hexagon', '10h', 'battery'],
  ['ach_active_12h', 'bw15', '#fecaca', '#dc2626', '#1a0404', 'hexagon', '12h', 'blade'],
  ['ach_usage_60', 'bw16', '#d9f99d', '#65a30d', '#081a04', 'hexagon', '60', 'sprout'],
  ['ach_usage_500', 'bw17', '#fef3c7', '#92400e', '#1a1004', 'diamond', '500', 'tree'],
  ['ach_goal_streak_3', 'bw18', '#fecdd3', '#be185d', '#1a0410', 'hexagon', '3x', 'target'],
  ['ach_early_start_5', 'bw19', '#fef08a', '#d97706', '#1a0e00', 'hexagon', '5d', 'sunrise'],
  ['ach_early_start_14', 'bw20', '#fed7aa', '#c2410c', '#1a0a04', 'hexagon', '14d', 'sunrise'],
  ['ach_eff_streak_30', 'bw21', '#67e8f9', '#0e7490', '#041418', 'hexagon', '30d', 'chart'],
  ['ach_efficiency_95', 'bw22', '#bae6fd', '#0369a1', '#041018', 'circle', '95%', 'gem'],
  ['ach_efficiency_100', 'bw23', '#fef9c3', '#facc15', '#14100a', 'circle', '100%', 'diamond'],
  ['ach_hunter_40', 'bw24', '#fde68a', '#b45309', '#1a1004', 'diamond', '40', 'trophy'],
];

// Palettes: gradient stops and the dark frame fill of the same hue.
const P = {
  mint: [['#6ee7b7', '#059669'], '#0d2a22'],
  sky: [['#7dd3fc', '#0284c7'], '#061a2a'],
  gold: [['#fde68a', '#d97706'], '#1f1503'],
  gold3: [['#fef3c7', '#fbbf24', '#b45309'], '#1f1503'],
  ember: [['#fdba74', '#dc2626'], '#2a0d06'],
  violet: [['#c4b5fd', '#7c3aed'], '#150a2e'],
  violet3: [['#f5d0fe', '#a855f7', '#4c1d95'], '#150a2e'],
  rose: [['#fda4af', '#e11d48'], '#2a0a12'],
  pink: [['#f9a8d4', '#db2777'], '#2a0a1c'],
  lime: [['#d9f99d', '#4d7c0f'], '#0f1a04'],
  teal: [['#99f6e4', '#0d9488'], '#042420'],
  cyan: [['#a5f3fc', '#0891b2'], '#041c24'],
  indigo: [['#c7d2fe', '#4338ca'], '#0c0b2a'],
  night: [['#a5b4fc', '#312e81'], '#080726'],
  amber: [['#fcd34d', '#ea580c'], '#231204'],
  steel: [['#f1f5f9', '#64748b'], '#0f141c'],
  ocean: [['#bae6fd', '#38bdf8', '#1e40af'], '#051029'],
  ice: [['#ffffff', '#bae6fd', '#6366f1'], '#0a0f24'],
  royal: [['#fef3c7', '#f59e0b', '#a855f7'], '#1a0d24'],
  prism: [['#f0abfc', '#a5b4fc', '#67e8f9', '#86efac'], '#0d1024'],
  festive: [['#fecaca', '#f59e0b', '#dc2626'], '#2a0a06'],
  yule: [['#bbf7d0', '#16a34a', '#dc2626'], '#081a0c'],
  spring: [['#fbcfe8', '#f472b6', '#22c55e'], '#1f0a18'],
  pumpkin: [['#fed7aa', '#f97316'], '#2a1204'],
  terminal: [['#bbf7d0', '#16a34a'], '#03140a'],
  dawn: [['#fde68a', '#fb7185'], '#2a0e12'],
  aurora: [['#a7f3d0', '#60a5fa', '#c084fc'], '#0a1224'],
} as const satisfies Record<string, readonly [readonly string[], string]>;

type Palette = keyof typeof P;
// [achievement id, palette, shape, glyph, caption, extras]
type Row = [string, Palette, BadgeShape, GlyphName, string?, Partial<Pick<BadgeSpec, 'radial' | 'glow' | 'inner'>>?];

const DRAWN_BADGES: readonly Row[] = [
  ['ach_first_day', 'mint', 'disc', 'sprout'],
  ['ach_focus_1h', 'sky', 'disc', 'target', '1h'],
  ['ach_category_3', 'lime', 'hexagon', 'tag', '3'],
  ['ach_first_goal', 'rose', 'disc', 'flag'],
  ['ach_active_3h', 'gold', 'hexagon', 'star', '3h'],
  ['ach_checkin_7', 'teal', 'square', 'calendar', '7'],
  ['ach_focus_2h', 'violet', 'octagon', 'lotus', '2h'],
  ['ach_efficiency_80', 'cyan', 'hexagon', 'gauge', '80%'],
  ['ach_streak_7', 'ember', 'shield', 'flame', '7'],
  ['ach_early_bird', 'dawn', 'octagon', 'sunrise', '5d'],
  ['ach_focus_10h', 'indigo', 'hexagon', 'book', '10h'],
  ['ach_active_5h', 'lime', 'hexagon', 'battery', '5h'],
  ['ach_100_days', 'gold3', 'shield', 'trophy', '100', { inner: true }],
  ['ach_1000h', 'ice', 'star', 'gem', '1000h', { radial: true, inner: true }],
  ['ach_perfect_week', 'gold3', 'star', 'star', '7/7', { inner: true }],
  ['ach_master', 'royal', 'polygon', 'crown', '30', { inner: true }],
  ['ach_focus_100h', 'indigo', 'shield', 'cap', '100h', { inner: true }],
  ['ach_streak_30', 'steel', 'shield', 'shield', '30', { inner: true }],
  ['ach_code_maniac', 'ocean', 'square', 'code', '8h', { inner: true }],
  ['ach_designer', 'pink', 'octagon', 'pen', '6h', { inner: true }],
  ['ach_weekend', 'rose', 'shield', 'swords', '6h'],
  ['ach_night_owl', 'night', 'disc', 'owl', '10h'],
  ['ach_marathon', 'amber', 'octagon', 'hourglass', '4h'],
  ['ach_focus_500h', 'violet3', 'star', 'infinity', '500h', { inner: true }],
  ['ach_focus_day_1h', 'gold', 'disc', 'sun', '1h'],
  ['ach_focus_50h', 'amber', 'hexagon', 'hourglass', '50h'],
  ['ach_usage_30', 'teal', 'square', 'calendar', '30'],
  ['ach_streak_14', 'amber', 'shield', 'flame', '14'],
  ['ach_eff_streak_7', 'cyan', 'hexagon', 'bolt', '7d'],
  ['ach_focus_250h', 'gold3', 'shield', 'crown', '250h', { inner: true }],
  ['ach_usage_365', 'aurora', 'polygon', 'globe', '365', { inner: true }],
  ['ach_early_10', 'dawn', 'shield', 'sunrise', '10d', { inner: true }],
  ['ach_efficiency_90', 'sky', 'octagon', 'chart', '90%', { inner: true }],
  ['ach_total_active_100h', 'ember', 'shield', 'dumbbell', '100h', { inner: true }],
  ['ach_night_50h', 'night', 'star', 'moon', '50h', { inner: true }],
  ['ach_weekend_8h', 'violet', 'shield', 'dumbbell', '8h', { inner: true }],
  ['ach_active_8h', 'rose', 'hexagon', 'heartPulse', '8h', { inner: true }],
  ['ach_category_6', 'pink', 'octagon', 'tag', '6'],
  ['ach_dev_6h', 'terminal', 'square', 'terminal', '6h', { inner: true }],
  ['ach_app_variety', 'teal', 'hexagon', 'grid', '10'],
  ['ach_multi_cat_3', 'violet', 'disc', 'layers', '3'],
  ['ach_multi_cat_5', 'prism', 'octagon', 'layers', '5'],
  ['ach_new_year', 'festive', 'star', 'firework', undefined, { inner: true }],
  ['ach_active_streak_30', 'teal', 'shield', 'calendarCheck', '30d', { inner: true }],
  ['ach_comm_3h', 'sky', 'disc', 'chat', '3h'],
  ['ach_browse_4h', 'cyan', 'disc', 'wave', '4h'],
  ['ach_streak_active_3', 'gold', 'disc', 'flame', '3'],
  ['ach_streak_active_5', 'gold', 'hexagon', 'flame', '5'],
  ['ach_streak_active_7', 'amber', 'hexagon', 'flame', '7'],
  ['ach_streak_active_10', 'ember', 'hexagon', 'flame', '10'],
  ['ach_streak_active_14', 'ember', 'octagon', 'flame', '14'],
  ['ach_streak_active_21', 'rose', 'shield', 'flame', '21', { inner: true }],
  ['ach_streak_active_45', 'pink', 'shield', 'flame', '45', { inner: true }],
  ['ach_streak_active_60', 'violet', 'shield', 'flame', '60', { inner: true }],
  ['ach_streak_active_90', 'violet3', 'octagon', 'flame', '90', { inner: true }],
  ['ach_streak_active_180', 'royal', 'star', 'flame', '180', { inner: true }],
  ['ach_streak_active_365', 'festive', 'polygon', 'flame', '365', { inner: true }],
  ['ach_hunter_10', 'gold', 'hexagon', 'trophy', '10'],
  ['ach_hunter_20', 'sky', 'octagon', 'trophy', '20'],
  ['ach_hunter_30', 'violet', 'shield', 'medal', '30', { inner: true }],
  ['ach_comeback', 'aurora', 'disc', 'comeback'],
  ['ach_daily_10min', 'mint', 'disc', 'check', '10m'],
  ['ach_spring_focus', 'spring', 'disc', 'flower', undefined, { inner: true }],
  ['ach_halloween', 'pumpkin', 'octagon', 'pumpkin', undefined, { inner: true }],
  ['ach_year_end', 'yule', 'star', 'xmasTree', undefined, { inner: true }],
  ['ach_deep_work', 'ocean', 'hexagon', 'lotus', '2h'],
  ['ach_app_sampler_5', 'lime', 'disc', 'flask', '5'],
  ['ach_cat_explorer_4', 'amber', 'hexagon', 'compass', '4'],
  ['ach_early_30', 'gold3', 'shield', 'sunrise', '30d', { inner: true }],
  ['ach_eff_streak_14', 'ocean', 'shield', 'chart', '14d', { inner: true }],
  ['ach_usage_180', 'mint', 'octagon', 'sprout', '180', { inner: true }],
  ['ach_focus_2000h', 'ice', 'polygon', 'mountain', '2000h', { inner: true }],
  ['ach_active_streak_100', 'festive', 'star', 'calendarCheck', '100d', { inner: true }],
  ['ach_hunter_50', 'royal', 'star', 'trophy', '50', { inner: true }],
  ['ach_focus_session_4h', 'royal', 'polygon', 'lotus', '4h', { inner: true }],
];

function specFromRow([achievementId, palette, shape, glyph, caption, extras]: Row, index: number): [string, BadgeSpec] {
  const [colors, fill] = P[palette];
  return [achievementId, { id: `bd${String(index + 1).padStart(2, '0')}`, colors, fill, shape, glyph, caption, ...extras }];
}

function specFromFrame([achievementId, id, from, to, fill, shape, caption, glyph]: FrameRow): [string, BadgeSpec] {
  const spec: BadgeSpec = { id, colors: [from, to], fill, shape: shape ?? 'hexagon', glyph, caption };
  // The half-hour session badge carries its figure inside the glyph instead of a caption.
  if (achievementId === 'ach_focus_session_30m') spec.glyphText = { text: '30m', size: 6, x: 34, y: 42.5 };
  return [achievementId, spec];
}

export const BADGE_SPECS: Readonly<Record<string, BadgeSpec>> = Object.fromEntries([
  ...DRAWN_BADGES.map(specFromRow),
  ...FRAME_BADGES.map(specFromFrame),
]);

export type BadgeArt = (props: DrawProps) => ReactNode;

/** The badge drawing of each catalogue id. */
export const ACHIEVEMENT_BADGES: Readonly<Record<string, BadgeArt>> = Object.fromEntries(
  Object.entries(BADGE_SPECS).map(([achievementId, spec]) => {
    const Art = (props: DrawProps) => <BadgeSvg spec={spec} {...props} />;
    Art.displayName = `Badge(${achievementId})`;
    return [achievementId, Art];
  }),
);

/** The badge of an id, or a plain muted disc for an id without a drawing. */
export function AchievementBadge({ achievementId, size, className }: DrawProps & { achievementId: string }) {
  const Art = ACHIEVEMENT_BADGES[achievementId];
  if (Art) return <Art size={size} className={className} />;
  return (
    <svg viewBox="0 0 80 80" width={size} height={size} className={cn('block', size === undefined && 'h-full w-full', className)} aria-hidden="true" data-badge="none">
      <circle cx="40" cy="40" r="30" className="fill-muted stroke-muted-foreground/30" strokeWidth={2} />
    </svg>
  );
}
