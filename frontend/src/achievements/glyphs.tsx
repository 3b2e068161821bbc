import type { ReactNode } from 'react';

// The pictures inside the badges, drawn on the 80 × 80 canvas around (40, 38).
// Each receives the badge's gradient paint: strokes inherit it from the
// surrounding group, filled parts name it themselves.
type Glyph = (paint: string) => ReactNode;

const star = (cx: number, cy: number, outer: number, inner: number, points = 5) =>
  Array.from({ length: points * 2 }, (_, i) => {
    const r = i % 2 === 0 ? outer : inner;
    const a = (Math.PI * i) / points - Math.PI / 2;
    return `${(cx + r * Math.cos(a)).toFixed(1)},${(cy + r * Math.sin(a)).toFixed(1)}`;
  }).join(' ');

const rays = (cx: number, cy: number, r1: number, r2: number, count: number, start = 0) =>
  Array.from({ length: count }, (_, i) => {
    const a = start + (2 * Math.PI * i) / count;
    return `M${(cx + r1 * Math.cos(a)).toFixed(1)} ${(cy + r1 * Math.sin(a)).toFixed(1)} L${(cx + r2 * Math.cos(a)).toFixed(1)} ${(cy + r2 * Math.sin(a)).toFixed(1)}`;
  }).join(' ');

export const GLYPHS = {
  sprout: (p) => (
    <>
      <path d="M40 56 V38 M30 56 H50" />
      <path d="M40 43 C32 43 27 37 27 29 C34 29 40 34 40 43 Z" fill={p} fillOpacity={0.35} />
      <path d="M40 38 C40 30 46 24 54 24 C54 32 48 38 40 38 Z" fill={p} fillOpacity={0.35} />
    </>
  ),
  rocket: (p) => (
    <>
      <path d="M40 20 C48 26 50 38 46 50 H34 C30 38 32 26 40 20 Z" />
      <circle cx="40" cy="34" r="3.5" fill={p} />
      <path d="M34 42 L28 51 L34 49 M46 42 L52 51 L46 49 M37 53 L40 58 L43 53" />
    </>
  ),
  target: (p) => (
    <>
      <circle cx="40" cy="38" r="15" />
      <circle cx="40" cy="38" r="9.5" />
      <circle cx="40" cy="38" r="4" fill={p} />
    </>
  ),
  flame: (p) => (
    <>
      <path d="M40 21 C46 29 53 35 53 44 C53 51 47 56 40 56 C33 56 27 51 27 44 C27 37 32 34 35 27 C37 32 39 35 41 35 C42 30 41 25 40 21 Z" />
      <path d="M40 56 C36 56 34 52 36 48 C37 45 40 44 40 40 C43 44 45 47 45 50 C45 54 43 56 40 56 Z" fill={p} stroke="none" />
    </>
  ),
  crown: (p) => (
    <>
      <path d="M26 50 L24 29 L33 37 L40 24 L47 37 L56 29 L54 50 Z" fill={p} fillOpacity={0.25} />
      <path d="M26 55 H54" />
      <circle cx="24" cy="28" r="2" fill={p} />
      <circle cx="40" cy="23" r="2" fill={p} />
      <circle cx="56" cy="28" r="2" fill={p} />
    </>
  ),
  moon: (p) => (
    <>
      <path d="M45 23 A16 16 0 1 0 55 47 A12.5 12.5 0 1 1 45 23 Z" fill={p} fillOpacity={0.3} />
      <polygon points={star(52, 26, 3.5, 1.4, 4)} fill={p} stroke="none" />
      <circle cx="56" cy="36" r="1.2" fill={p} stroke="none" />
    </>
  ),
  trophy: (p) => (
    <>
      <path d="M31 23 H49 V33 C49 40 45 45 40 45 C35 45 31 40 31 33 Z" fill={p} fillOpacity={0.25} />
      <path d="M31 27 H25 C25 34 28 38 32 38 M49 27 H55 C55 34 52 38 48 38 M40 45 V51 M33 55 H47 M35 51 H45" />
    </>
  ),
  star: (p) => <polygon points={star(40, 39, 17, 7.5)} fill={p} fillOpacity={0.3} />,
  sun: (p) => (
    <>
      <circle cx="40" cy="38" r="7.5" fill={p} fillOpacity={0.4} />
      <path d={rays(40, 38, 11.5, 17, 8)} />
    </>
  ),
  clock: () => (
    <>
      <circle cx="40" cy="38" r="15" />
      <path d="M40 29 V38 L47 42" />
    </>
  ),
  hourglass: (p) => (
    <>
      <path d="M29 22 H51 M29 54 H51" />
      <path d="M32 22 C32 32 39 34 39 38 C39 42 32 44 32 54 M48 22 C48 32 41 34 41 38 C41 42 48 44 48 54" />
      <path d="M35 51 L40 45 L45 51 Z M36 28 H44 L40 33 Z" fill={p} stroke="none" />
    </>
  ),
  bolt: (p) => <path d="M44 19 L29 41 H39 L35 57 L51 33 H41 Z" fill={p} fillOpacity={0.3} />,
  calendar: (p) => (
    <>
      <rect x="26" y="25" width="28" height="28" rx="4" />
      <path d="M26 33 H54 M33 21 V28 M47 21 V28" />
      <rect x="31" y="38" width="5" height="4" rx="1" fill={p} stroke="none" />
      <rect x="38" y="38" width="5" height="4" rx="1" fill={p} stroke="none" />
      <rect x="45" y="38" width="5" height="4" rx="1" fill={p} stroke="none" opacity={0.5} />
      <rect x="31" y="45" width="5" height="4" rx="1" fill={p} stroke="none" opacity={0.5} />
    </>
  ),
  calendarCheck: () => (
    <>
      <rect x="26" y="25" width="28" height="28" rx="4" />
      <path d="M26 33 H54 M33 21 V28 M47 21 V28 M33 43 L38 48 L47 38" />
    </>
  ),
  tag: (p) => (
    <>
      <path d="M25 25 H40 L55 40 L40 55 L25 40 Z" fill={p} fillOpacity={0.2} />
      <circle cx="32" cy="32" r="2.5" />
    </>
  ),
  flag: (p) => (
    <>
      <path d="M30 57 V21" />
      <path d="M30 23 H52 L46 31 L52 39 H30" fill={p} fillOpacity={0.3} />
    </>
  ),
  sunrise: (p) => (
    <>
      <path d="M23 50 H57 M29 55 H51" />
      <path d="M30 50 A10 10 0 0 1 50 50" fill={p} fillOpacity={0.35} />
      <path d={rays(40, 50, 14, 19, 5, Math.PI * 1.1) + ' M40 34 V28'} />
    </>
  ),
  chart: () => <path d="M27 55 V45 M35 55 V38 M43 55 V42 M51 55 V31 M25 38 L34 30 L42 34 L53 22 M47 22 H53 V28" />,
  gauge: (p) => (
    <>
      <path d="M25 47 A15.5 15.5 0 1 1 55 47" />
      <path d={rays(40, 43, 19, 15.5, 5, Math.PI)} strokeWidth={1.5} />
      <path d="M40 43 L50 31" />
      <circle cx="40" cy="43" r="2.5" fill={p} />
    </>
  ),
  code: () => <path d="M33 29 L24 38 L33 47 M47 29 L56 38 L47 47 M44 26 L36 50" />,
  terminal: (p) => (
    <>
      <rect x="23" y="25" width="34" height="26" rx="4" />
      <path d="M29 33 L35 38 L29 43 M38 44 H48" />
      <circle cx="28" cy="29" r="0.8" fill={p} />
    </>
  ),
  pen: (p) => (
    <>
      <path d="M40 21 L51 40 L40 57 L29 40 Z" fill={p} fillOpacity={0.25} />
      <path d="M40 21 V42" />
      <circle cx="40" cy="45" r="2.5" fill={p} />
    </>
  ),
  swords: () => <path d="M26 24 L52 50 M54 24 L28 50 M47 51 L53 45 M33 51 L27 45 M26 24 L31 25 M54 24 L49 25 M26 24 L25 29 M54 24 L55 29" />,
  mountain: (p) => (
    <>
      <path d="M22 54 L35 30 L42 41 L48 33 L58 54 Z" fill={p} fillOpacity={0.2} />
      <path d="M31 37 L35 30 L39 36 L36 35 Z" fill={p} stroke="none" />
    </>
  ),
  volcano: (p) => (
    <>
      <path d="M22 55 L34 33 H46 L58 55 Z" fill={p} fillOpacity={0.2} />
      <path d="M36 28 C35 24 38 22 37 18 M44 28 C45 24 42 22 43 18 M40 27 V21" />
      <path d="M36 33 L39 40 L42 36 L44 33 Z" fill={p} stroke="none" />
    </>
  ),
  infinity: (p) => <path d="M40 38 C36 31 26 31 26 38 C26 45 36 45 40 38 C44 31 54 31 54 38 C54 45 44 45 40 38 Z" fill={p} fillOpacity={0.15} strokeWidth={3} />,
  gem: (p) => (
    <>
      <path d="M28 30 L34 22 H46 L52 30 L40 55 Z" fill={p} fillOpacity={0.25} />
      <path d="M28 30 H52 M34 22 L38 30 L40 55 M46 22 L42 30 L40 55" strokeWidth={1.5} />
    </>
  ),
  diamond: (p) => (
    <>
      <path d="M40 20 L55 38 L40 56 L25 38 Z" fill={p} fillOpacity={0.3} />
      <path d="M40 20 V56 M25 38 H55" strokeWidth={1.2} />
      <path d="M40 29 L46 38 L40 47 L34 38 Z" fill={p} stroke="none" />
    </>
  ),
  shield: (p) => (
    <>
      <path d="M40 22 L53 27 V38 C53 46 47 52 40 55 C33 52 27 46 27 38 V27 Z" fill={p} fillOpacity={0.2} />
      <path d="M34 38 L39 43 L47 33" />
    </>
  ),
  compass: (p) => (
    <>
      <circle cx="40" cy="38" r="15" />
      <path d="M40 26 L44.5 38 L40 50 L35.5 38 Z" />
      <path d="M40 26 L44.5 38 H35.5 Z" fill={p} stroke="none" />
    </>
  ),
  layers: (p) => (
    <>
      <path d="M40 24 L55 32 L40 40 L25 32 Z" fill={p} fillOpacity={0.35} />
      <path d="M25 39 L40 47 L55 39 M25 46 L40 54 L55 46" />
    </>
  ),
  grid: (p) => (
    <>
      <rect x="26" y="24" width="12" height="12" rx="3" fill={p} fillOpacity={0.3} />
      <rect x="42" y="24" width="12" height="12" rx="3" />
      <rect x="26" y="40" width="12" height="12" rx="3" />
      <rect x="42" y="40" width="12" height="12" rx="3" fill={p} fillOpacity={0.3} />
    </>
  ),
  firework: (p) => (
    <>
      <path d={rays(40, 36, 5, 16, 10)} />
      <circle cx="40" cy="36" r="2.5" fill={p} />
      <path d={rays(40, 36, 19, 20.5, 10, Math.PI / 10)} strokeWidth={2.5} />
      <path d="M40 52 V58" />
    </>
  ),
  chat: (p) => (
    <>
      <path d="M25 28 Q25 23 30 23 H50 Q55 23 55 28 V42 Q55 47 50 47 H37 L30 54 V47 Q25 47 25 42 Z" fill={p} fillOpacity={0.2} />
      <circle cx="33" cy="35" r="1.8" fill={p} />
      <circle cx="40" cy="35" r="1.8" fill={p} />
      <circle cx="47" cy="35" r="1.8" fill={p} />
    </>
  ),
  wave: () => <path d="M22 32 C27 26 33 26 40 32 C47 38 53 38 58 32 M22 42 C27 36 33 36 40 42 C47 48 53 48 58 42 M26 52 C30 48 35 48 40 52 C45 56 50 56 54 52" />,
  comeback: (p) => (
    <>
      <path d="M28 44 A13 13 0 1 0 31 28" />
      <path d="M25 23 L31 28 L25 32" />
      <circle cx="40" cy="38" r="3" fill={p} />
    </>
  ),
  check: () => (
    <>
      <circle cx="40" cy="38" r="15" />
      <path d="M33 38.5 L38 43.5 L48 32" strokeWidth={3} />
    </>
  ),
  flower: (p) => (
    <>
      {[0, 1, 2, 3, 4].map((i) => {
        const a = (2 * Math.PI * i) / 5 - Math.PI / 2;
        return <circle key={i} cx={40 + 8.5 * Math.cos(a)} cy={37 + 8.5 * Math.sin(a)} r="6" fill={p} fillOpacity={0.25} />;
      })}
      <circle cx="40" cy="37" r="3.5" fill={p} />
      <path d="M40 50 V57" />
    </>
  ),
  pumpkin: (p) => (
    <>
      <ellipse cx="40" cy="42" rx="15" ry="12" fill={p} fillOpacity={0.2} />
      <path d="M40 30 C34 35 34 49 40 54 C46 49 46 35 40 30 M40 30 V24 L45 21" />
      <path d="M33 40 L36 37 L37 41 Z M47 40 L44 37 L43 41 Z" fill={p} stroke="none" />
    </>
  ),
  pine: (p) => (
    <>
      <path d="M40 19 L50 32 H45 L54 45 H26 L35 32 H30 Z" fill={p} fillOpacity={0.25} />
      <path d="M40 45 V55" />
    </>
  ),
  xmasTree: (p) => (
    <>
      <path d="M40 24 L50 36 H45 L54 48 H26 L35 36 H30 Z" fill={p} fillOpacity={0.25} />
      <path d="M40 48 V56" />
      <polygon points={star(40, 20, 5, 2)} fill={p} stroke="none" />
      <circle cx="36" cy="42" r="1.5" fill={p} />
      <circle cx="45" cy="40" r="1.5" fill={p} />
    </>
  ),
  tree: (p) => (
    <>
      <circle cx="40" cy="32" r="12" fill={p} fillOpacity={0.25} />
      <circle cx="31" cy="38" r="7" fill={p} fillOpacity={0.2} />
      <circle cx="49" cy="38" r="7" fill={p} fillOpacity={0.2} />
      <path d="M40 40 V56 M40 48 L35 44 M40 46 L45 42 M33 56 H47" />
    </>
  ),
  leaf: (p) => (
    <>
      <path d="M27 51 C27 33 37 24 54 23 C54 40 45 51 27 51 Z" fill={p} fillOpacity={0.25} />
      <path d="M27 51 L45 33 M36 42 V36 M40 38 H46" strokeWidth={1.5} />
    </>
  ),
  lotus: (p) => (
    <>
      <path d="M40 27 C34 33 34 43 40 50 C46 43 46 33 40 27 Z" fill={p} fillOpacity={0.3} />
      <path d="M40 50 C32 50 26 45 24 37 C31 37 36 41 40 50 C44 41 49 37 56 37 C54 45 48 50 40 50 Z" />
      <path d="M28 55 H52" />
    </>
  ),
  flask: (p) => (
    <>
      <path d="M35 22 H45 M37 22 V33 L27 52 Q26 56 30 56 H50 Q54 56 53 52 L43 33 V22" />
      <path d="M31 46 H49 L52 53 Q53 55 50 55 H30 Q27 55 28 53 Z" fill={p} fillOpacity={0.4} stroke="none" />
      <circle cx="41" cy="41" r="1.5" fill={p} />
    </>
  ),
  globe: () => (
    <>
      <circle cx="40" cy="38" r="15" />
      <ellipse cx="40" cy="38" rx="6.5" ry="15" />
      <path d="M25 38 H55 M27.5 30 H52.5 M27.5 46 H52.5" strokeWidth={1.5} />
    </>
  ),
  heartPulse: (p) => (
    <>
      <path d="M40 54 C30 46 24 41 24 33 C24 28 28 24 33 24 C36 24 39 26 40 29 C41 26 44 24 47 24 C52 24 56 28 56 33 C56 41 50 46 40 54 Z" fill={p} fillOpacity={0.2} />
      <path d="M27 39 H34 L37 33 L41 45 L44 38 H53" strokeWidth={2} />
    </>
  ),
  battery: (p) => (
    <>
      <rect x="23" y="29" width="30" height="18" rx="3.5" />
      <path d="M56 35 V41" strokeWidth={3} />
      <rect x="27" y="33" width="6" height="10" rx="1" fill={p} stroke="none" />
      <rect x="35" y="33" width="6" height="10" rx="1" fill={p} stroke="none" />
      <rect x="43" y="33" width="6" height="10" rx="1" fill={p} stroke="none" opacity={0.5} />
    </>
  ),
  dumbbell: (p) => (
    <>
      <path d="M31 38 H49" strokeWidth={3} />
      <rect x="23" y="29" width="5" height="18" rx="1.5" fill={p} fillOpacity={0.35} />
      <rect x="52" y="29" width="5" height="18" rx="1.5" fill={p} fillOpacity={0.35} />
      <rect x="28" y="32" width="3" height="12" rx="1" />
      <rect x="49" y="32" width="3" height="12" rx="1" />
    </>
  ),
  book: (p) => (
    <>
      <path d="M40 28 C35 24 30 24 24 25 V52 C30 51 35 51 40 55 C45 51 50 51 56 52 V25 C50 24 45 24 40 28 Z" fill={p} fillOpacity={0.15} />
      <path d="M40 28 V55 M29 32 H35 M29 38 H35 M45 32 H51 M45 38 H51" strokeWidth={1.5} />
    </>
  ),
  cap: (p) => (
    <>
      <path d="M22 33 L40 25 L58 33 L40 41 Z" fill={p} fillOpacity={0.35} />
      <path d="M30 37 V46 C30 50 50 50 50 46 V37 M58 33 V44" />
      <circle cx="58" cy="46" r="2" fill={p} />
    </>
  ),
  owl: (p) => (
    <>
      <path d="M27 24 L33 30 H47 L53 24 V43 C53 51 47 56 40 56 C33 56 27 51 27 43 Z" fill={p} fillOpacity={0.15} />
      <circle cx="34.5" cy="38" r="4.5" />
      <circle cx="45.5" cy="38" r="4.5" />
      <circle cx="34.5" cy="38" r="1.6" fill={p} />
      <circle cx="45.5" cy="38" r="1.6" fill={p} />
      <path d="M38.5 45 L40 48 L41.5 45 Z" fill={p} />
    </>
  ),
  bubbles: () => (
    <>
      <circle cx="34" cy="42" r="11" />
      <circle cx="49" cy="29" r="6" />
      <circle cx="51" cy="46" r="3.5" />
      <path d="M28 38 A7 7 0 0 1 33 33" strokeWidth={1.5} />
    </>
  ),
  spiral: () => <path d="M40 38 A2.5 2.5 0 0 1 45 38 A5.5 5.5 0 0 1 34 38 A8.5 8.5 0 0 1 51 38 A11.5 11.5 0 0 1 28 38 A14.5 14.5 0 0 1 57 38" />,
  blade: (p) => (
    <>
      <path d="M40 18 L45 25 V44 H35 V25 Z" fill={p} fillOpacity={0.25} />
      <path d="M40 22 V42 M30 44 H50 M40 44 V53" />
      <circle cx="40" cy="56" r="2.5" fill={p} />
    </>
  ),
  medal: (p) => (
    <>
      <path d="M32 20 L37 33 M48 20 L43 33" />
      <circle cx="40" cy="43" r="11" />
      <polygon points={star(40, 43, 6.5, 2.8)} fill={p} stroke="none" />
    </>
  ),
} satisfies Record<string, Glyph>;

export type GlyphName = keyof typeof GLYPHS;
