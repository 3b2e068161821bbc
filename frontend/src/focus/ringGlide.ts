import { useEffect, useRef, useState } from 'react';

/** The time over which the ring's arc reaches each new value. */
export const GLIDE_MS = 1000;
const MAX_GLIDE_STEPS = 4;
/** The shortest step worth drawing, in the ring's own units (a little over a pixel each). */
const MIN_STEP = 2;

/**
 * In how many equal steps the ring's arc moves over the second after each
 * change: enough for an even pace where the arc visibly moves (a short
 * session), one (a jump) where a second moves it by less than a step, and
 * never more than four frames a second.
 */
export function ringGlideSteps(ringLength: number, targetSec: number): number {
  const perSecond = ringLength / targetSec;
  if (!Number.isFinite(perSecond) || perSecond <= 0) return 1;
  return Math.min(MAX_GLIDE_STEPS, Math.max(1, Math.round(perSecond / MIN_STEP)));
}

/**
 * `value`, reached at an even pace over GLIDE_MS in `steps` equal steps after
 * each change (at once with one step). Each step is one frame to draw: a CSS
 * transition restarted every second would keep the page drawing all the time.
 */
export function useSteppedGlide(value: number, steps: number): number {
  const [shown, setShown] = useState(value);
  const at = useRef(value);
  useEffect(() => {
    const from = at.current;
    const show = (v: number) => {
      at.current = v;
      setShown(v);
    };
    if (steps <= 1 || from === value) {
      show(value);
      return;
    }
    const timers: ReturnType<typeof setTimeout>[] = [];
    for (let k = 1; k <= steps; k++) {
      timers.push(setTimeout(() => show(from + ((value - from) * k) / steps), (GLIDE_MS * k) / steps));
    }
    return () => timers.forEach(clearTimeout);
  }, [value, steps]);
  return shown;
}
