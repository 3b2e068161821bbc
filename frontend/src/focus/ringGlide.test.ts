import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { GLIDE_MS, ringGlideSteps, useSteppedGlide } from './ringGlide';

const RING = 2 * Math.PI * 90;

describe('ringGlideSteps', () => {
  it.each([
    // The arc moves 9.4 units a second in a one-minute session, 0.38 in 25 minutes.
    [60, 4],
    [120, 2],
    [180, 2],
    [300, 1],
    [1500, 1],
    [0, 1],
    [-60, 1],
    [Number.NaN, 1],
  ])('a session of %s s moves the arc in %s step(s) a second', (target, steps) => {
    expect(ringGlideSteps(RING, target)).toBe(steps);
  });
});

describe('useSteppedGlide', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('reaches each new value at an even pace, the first step with the change and the last a step before the next second', () => {
    const { result, rerender } = renderHook(({ value, steps }) => useSteppedGlide(value, steps), {
      initialProps: { value: 100, steps: 4 },
    });
    expect(result.current).toBe(100);
    rerender({ value: 60, steps: 4 });
    const seen = [result.current];
    for (let i = 1; i < 4; i++) {
      act(() => vi.advanceTimersByTime(GLIDE_MS / 4 - 1));
      // Nothing between two steps.
      expect(result.current).toBe(seen[seen.length - 1]);
      act(() => vi.advanceTimersByTime(1));
      seen.push(result.current);
    }
    expect(seen).toEqual([90, 80, 70, 60]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('glides on to a value that comes early from where the cut-off glide was going, not from where it stands', () => {
    const { result, rerender } = renderHook(({ value }) => useSteppedGlide(value, 4), { initialProps: { value: 100 } });
    rerender({ value: 60 });
    act(() => vi.advanceTimersByTime(300));
    expect(result.current).toBe(80);
    rerender({ value: 40 });
    const seen = [result.current];
    for (let i = 1; i < 4; i++) {
      act(() => vi.advanceTimersByTime(GLIDE_MS / 4));
      seen.push(result.current);
    }
    expect(seen).toEqual([55, 50, 45, 40]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('jumps at once with one step, leaving no timer', () => {
    const { result, rerender } = renderHook(({ value }) => useSteppedGlide(value, 1), { initialProps: { value: 100 } });
    rerender({ value: 99.6 });
    expect(result.current).toBe(99.6);
    expect(vi.getTimerCount()).toBe(0);
  });

  // The focus page's countdown over (up to) two minutes of a session, its arc read every 100 ms
  // against the exact time left. The page's clock and the glide's timers are not in step: here
  // each new second's value comes a millisecond before a whole GLIDE_MS has passed since the last.
  it.each([
    [60, 4],
    [120, 2],
    [1500, 1],
  ])('in a session of %s s the arc shows at most a second more than the exact time left, in %s change(s) a second', (target, steps) => {
    const TICK_MS = GLIDE_MS - 1;
    const SPAN_MS = Math.min(120, target) * 1000;
    const exactLeft = (t: number) => Math.max(0, target - t / 1000);
    const offsetOf = (left: number) => RING * (left / target);
    const drawn: number[] = [];
    const { result, rerender } = renderHook(({ value }) => {
      const shown = useSteppedGlide(value, ringGlideSteps(RING, target));
      if (drawn[drawn.length - 1] !== shown) drawn.push(shown);
      return shown;
    }, { initialProps: { value: offsetOf(target) } });

    const lags: number[] = [];
    let now = 0;
    let nextTick = 0;
    let nextSample = 0;
    let changes = 0;
    while (now <= SPAN_MS) {
      const at = Math.min(nextTick, nextSample);
      act(() => vi.advanceTimersByTime(at - now));
      now = at;
      if (now === nextTick) {
        if (now > 0) changes++;
        rerender({ value: offsetOf(exactLeft(now)) });
        nextTick += TICK_MS;
      }
      if (now === nextSample) {
        lags.push((result.current / RING) * target - exactLeft(now));
        nextSample += 100;
      }
    }
    lags.sort((a, b) => a - b);
    expect(lags[0]).toBeGreaterThanOrEqual(-1e-9);
    expect(lags[lags.length - 1]).toBeLessThanOrEqual(1);
    expect(ringGlideSteps(RING, target)).toBe(steps);
    // Every step drawn: `steps` changes for each second's value, no more.
    while (vi.getTimerCount() > 0) act(() => vi.advanceTimersToNextTimer());
    expect(drawn.length - 1).toBe(steps * changes);
  });
});
