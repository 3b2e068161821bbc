import { useCallback, useRef } from 'react';

/**
 * The slow beat of what is live: the tracking dots, a running focus ring.
 *
 * The web view draws without a GPU. Every frame in which anything changes is
 * painted by the web process and copied into the window by the native one,
 * and a CSS animation, even one in steps, keeps the view's display clock
 * ticking sixty times a second for as long as the window is open. So the
 * beat sets the opacity of its elements itself, one step every half second
 * (two frames a second, nothing in between), all of them at once so that they
 * share those frames. It rests while the page is hidden and while no element
 * beats, and holds still for a user who asks for less motion.
 */
export const BEAT_STEP_MS = 500;
/**
 * One cycle of two seconds: full, fading, faint, coming back.
 *
 * Full is 0.999, which draws the same as 1 (both make an alpha of 255), and
 * not 1 itself: a step between 1 and anything less makes the element a
 * stacking context or takes that away, which the web view answers with a
 * layout, and on some views (Settings' account, privacy and about tabs) that
 * layout repaints the whole area beside the sidebar, about a million pixels,
 * at two of every four steps instead of the two dots. Stepping between levels
 * below 1, a step repaints only what beats.
 */
export const BEAT_LEVELS = ['0.999', '0.7', '0.4', '0.7'] as const;
/** What an element shows while the beat rests: itself, whole. */
const WHOLE = '1';

type Beating = HTMLElement | SVGElement;

const members = new Set<Beating>();
let step = 0;
let timer: ReturnType<typeof setInterval> | null = null;
let watching = false;
let reducedMotion: MediaQueryList | null = null;

function still(): boolean {
  return (reducedMotion?.matches ?? false) || document.visibilityState === 'hidden';
}

function level(): string {
  return timer === null ? WHOLE : BEAT_LEVELS[step];
}

function paint() {
  const now = level();
  for (const el of members) el.style.opacity = now;
}

/** Runs the clock while something beats and motion is welcome; otherwise stops it and shows each element whole. */
function update() {
  const run = members.size > 0 && !still();
  if (run && timer === null) {
    timer = setInterval(() => {
      step = (step + 1) % BEAT_LEVELS.length;
      paint();
    }, BEAT_STEP_MS);
  } else if (!run && timer !== null) {
    clearInterval(timer);
    timer = null;
    step = 0;
    paint();
  }
}

function watch() {
  if (watching) return;
  watching = true;
  reducedMotion = typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-reduced-motion: reduce)') : null;
  reducedMotion?.addEventListener?.('change', update);
  document.addEventListener('visibilitychange', update);
}

/**
 * A ref for an element that beats while `on` is true. The element keeps its
 * own opacity when it stops beating or leaves the page.
 */
export function useBeat<T extends Beating>(on = true): (el: T | null) => void {
  const current = useRef<T | null>(null);
  return useCallback(
    (el: T | null) => {
      if (current.current) {
        members.delete(current.current);
        current.current.style.opacity = '';
      }
      current.current = on ? el : null;
      if (el && on) {
        watch();
        members.add(el);
      }
      update();
      if (el && on) el.style.opacity = level();
    },
    [on],
  );
}
