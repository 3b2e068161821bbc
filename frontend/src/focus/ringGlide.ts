import { useLayoutEffect, useRef, useState } from 'react';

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
 * `value`, reached at an even pace in `steps` equal steps over the GLIDE_MS
 * after each change: the first step at once, with the change itself, and one
 * every GLIDE_MS / steps after it, so the last is drawn a step's time before
 * the next value of a clock that changes once a GLIDE_MS is due. One step is a
 * jump. A value that comes before the glide has ended glides on from where that
 * glide was going, not from where it stands: a step cut off never adds up to
 * an arc that falls further behind each second. Each step is one frame to
 * draw: a CSS transition restarted every second would keep the page drawing
 * all the time.
 */
export function useSteppedGlide(value: number, steps: number): number {
  const [shown, setShown] = useState(value);
  const goal = useRef(value);
  // Before the paint: the first step shares its frame with whatever else the change redraws.
  useLayoutEffect(() => {
    const from = goal.current;
    goal.current = value;
    if (steps <= 1 || from === value) {
      setShown(value);
      return;
    }
    const step = (k: number) => setShown(k === steps ? value : from + ((value - from) * k) / steps);
    step(1);
    const timers: ReturnType<typeof setTimeout>[] = [];
    for (let k = 2; k <= steps; k++) timers.push(setTimeout(() => step(k), (GLIDE_MS * (k - 1)) / steps));
    return () => timers.forEach(clearTimeout);
  }, [value, steps]);
  return shown;
}
