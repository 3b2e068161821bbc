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

export interface ParticleSpec {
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
export function makeParticles(spec: ParticleSpec, random: () => number = Math.random): Particle[] {
  const pick = ([min, spread]: [number, number]) => min + random() * spread;
  return Array.from({ length: spec.count }, (_, i) => {
    const angle = (i / spec.count) * 2 * Math.PI;
    const distance = pick(spec.distance);
    return {
      dx: Math.cos(angle) * distance,
      dy: Math.sin(angle) * distance,
      size: pick(spec.size),
      delay: pick(spec.delay),
      duration: pick(spec.duration),
      color: spec.colors[Math.floor(random() * spec.colors.length)] ?? spec.colors[0],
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
