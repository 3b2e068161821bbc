import { useId } from 'react';
import { cn } from '@/lib/utils';

// The level badges of the level guide: one gold drawing per level, growing
// richer with the level. Each level is a row of parts drawn by one component.

type LevelShape = 'circle' | 'hexagon' | 'shield';

interface LevelArt {
  shape: LevelShape;
  /** Small dots above and below the frame (at the corners for a hexagon). */
  dots?: boolean;
  /** Short rays outside the frame, as angles in degrees (0 = top, clockwise). */
  rays?: readonly number[];
  inner?: boolean;
  chevron?: boolean;
  crown?: boolean;
  diamonds?: boolean;
  dashedRing?: boolean;
  /** Blur of the glow on the crown, the diamonds and the number; none without it. */
  glow?: number;
  numberGlows?: boolean;
}

export const LEVEL_BADGE_ART: Readonly<Record<number, LevelArt>> = {
  1: { shape: 'circle' },
  2: { shape: 'circle', dots: true },
  3: { shape: 'circle', rays: [0, 240, 120] },
  4: { shape: 'hexagon', dots: true },
  5: { shape: 'hexagon', inner: true },
  6: { shape: 'shield', chevron: true },
  7: { shape: 'shield', crown: true, glow: 1.5 },
  8: { shape: 'hexagon', inner: true, diamonds: true, glow: 2, numberGlows: true },
  9: { shape: 'shield', inner: true, rays: [0, 320, 40, 270, 90], glow: 2.5, numberGlows: true },
  10: { shape: 'hexagon', dashedRing: true, inner: true, crown: true, rays: [0, 90, 180, 270], glow: 3, numberGlows: true },
};

const HEXAGON = '40,6 68,22 68,58 40,74 12,58 12,22';
const SHIELD = 'M40 6 L67 15 V37 C67 55 55 67 40 74 C25 67 13 55 13 37 V15 Z';

function Outline({ shape, scale = 1, ...paint }: { shape: LevelShape; scale?: number; fill: string; stroke: string; strokeWidth: number; opacity?: number }) {
  const transform = scale === 1 ? undefined : `translate(40 40) scale(${scale}) translate(-40 -40)`;
  if (shape === 'circle') return <circle cx="40" cy="40" r="30" transform={transform} {...paint} />;
  if (shape === 'shield') return <path d={SHIELD} transform={transform} strokeLinejoin="round" {...paint} />;
  return <polygon points={HEXAGON} transform={transform} strokeLinejoin="round" {...paint} />;
}

function ray(angle: number): string {
  const a = ((angle - 90) * Math.PI) / 180;
  const at = (r: number) => `${(40 + r * Math.cos(a)).toFixed(1)} ${(40 + r * Math.sin(a)).toFixed(1)}`;
  return `M${at(34)} L${at(39)}`;
}

const diamond = (x: number, y: number) => `M${x} ${y - 3.5} L${x + 3} ${y} L${x} ${y + 3.5} L${x - 3} ${y} Z`;

export function LevelBadge({ level, size = 48, className }: { level: number; size?: number; className?: string }) {
  const instance = useId().replace(/[^a-zA-Z0-9_-]/g, '');
  const art = LEVEL_BADGE_ART[level];
  if (!art) {
    return (
      <span className={cn('flex items-center justify-center rounded-full bg-amber-500/15 font-bold text-amber-400', className)} style={{ width: size, height: size }}>
        {level}
      </span>
    );
  }
  const gid = `lv${level}-${instance}`;
  const fid = `lv${level}g-${instance}`;
  const paint = `url(#${gid})`;
  const glow = art.glow ? `url(#${fid})` : undefined;
  const stops = level === 10 ? ['#fef3c7', '#fcd34d', '#b45309'] : ['#fcd34d', '#b45309'];
  const dotsAt = art.shape === 'hexagon' ? [6, 74] : [4, 76];
  return (
    <svg viewBox="0 0 80 80" width={size} height={size} className={cn('block shrink-0', className)} data-level-badge={level} aria-hidden="true">
      <defs>
        <linearGradient id={gid} x1="0" y1="0" x2="80" y2="80" gradientUnits="userSpaceOnUse">
          {stops.map((c, i) => (
            <stop key={c} offset={`${(i / (stops.length - 1)) * 100}%`} stopColor={c} />
          ))}
        </linearGradient>
        {art.glow && (
          <filter id={fid} x="-50%" y="-50%" width="200%" height="200%">
            <feGaussianBlur stdDeviation={art.glow} result="blur" />
            <feMerge>
              <feMergeNode in="blur" />
              <feMergeNode in="SourceGraphic" />
            </feMerge>
          </filter>
        )}
      </defs>
      {art.dashedRing && <circle cx="40" cy="40" r="36" fill="none" stroke={paint} strokeWidth={1} strokeDasharray="3 3" opacity={0.6} />}
      <Outline shape={art.shape} fill="#1a1400" stroke={paint} strokeWidth={2} />
      {art.inner && <Outline shape={art.shape} scale={0.78} fill="none" stroke={paint} strokeWidth={1} opacity={0.35} />}
      {art.dots && dotsAt.map((y) => <circle key={y} cx="40" cy={y} r="2.5" fill={paint} />)}
      {art.rays && <path d={art.rays.map(ray).join(' ')} stroke={paint} strokeWidth={2} strokeLinecap="round" />}
      {art.chevron && <path d="M31 58 L40 64 L49 58" fill="none" stroke={paint} strokeWidth={1.5} strokeLinecap="round" strokeLinejoin="round" opacity={0.45} />}
      {art.crown && <path d="M30 24 L32 16 L36 21 L40 13 L44 21 L48 16 L50 24 Z" fill={paint} filter={glow} />}
      {art.diamonds && (
        <path d={[diamond(40, 6), diamond(40, 74), diamond(74, 22), diamond(6, 22)].join(' ')} fill={paint} filter={glow} />
      )}
      <text
        x="40"
        y={art.shape === 'shield' ? 44 : 41}
        textAnchor="middle"
        dominantBaseline="middle"
        fontWeight="bold"
        fontSize={level === 10 ? 22 : 24}
        fill={paint}
        filter={art.numberGlows ? glow : undefined}
      >
        {level}
      </text>
    </svg>
  );
}
