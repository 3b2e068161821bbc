import type { CSSProperties } from 'react';
import './celebration.css';

export interface Particle {
  dx: number;
  dy: number;
  size: number;
  delay: number;
  duration: number;
  color: string;
}

export interface BurstOptions {
  count: number;
  /** Distance from the centre in px: min + random × spread. */
  distance: [min: number, spread: number];
  size: [min: number, spread: number];
  /** Seconds. */
  delay: [min: number, spread: number];
  duration: [min: number, spread: number];
  colors: readonly string[];
}

/** Particles spread evenly around the circle, each with its own random distance, size, timing and colour. */
export function makeParticles(options: BurstOptions, random: () => number = Math.random): Particle[] {
  const pick = ([min, spread]: [number, number]) => min + random() * spread;
  return Array.from({ length: options.count }, (_, i) => {
    const angle = (i / options.count) * 2 * Math.PI;
    const distance = pick(options.distance);
    return {
      dx: Math.cos(angle) * distance,
      dy: Math.sin(angle) * distance,
      size: pick(options.size),
      delay: pick(options.delay),
      duration: pick(options.duration),
      color: options.colors[Math.floor(random() * options.colors.length)] ?? options.colors[0],
    };
  });
}

/** The burst: every particle flies from the centre of its positioned parent. */
export function ParticleBurst({ particles }: { particles: readonly Particle[] }) {
  return (
    <div className="pointer-events-none absolute inset-0" aria-hidden="true">
      {particles.map((p, i) => (
        <span
          key={i}
          className="dw-particle"
          style={
            {
              width: p.size,
              height: p.size,
              backgroundColor: p.color,
              animationDelay: `${p.delay}s`,
              animationDuration: `${p.duration}s`,
              '--dx': `${p.dx}px`,
              '--dy': `${p.dy}px`,
            } as CSSProperties
          }
        />
      ))}
    </div>
  );
}
