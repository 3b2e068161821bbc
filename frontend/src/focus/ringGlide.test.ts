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

  it('reaches each new value at an even pace over a second, in its steps', () => {
    const { result, rerender } = renderHook(({ value, steps }) => useSteppedGlide(value, steps), {
      initialProps: { value: 100, steps: 4 },
    });
    expect(result.current).toBe(100);
    rerender({ value: 60, steps: 4 });
    const seen: number[] = [];
    for (let i = 0; i < 4; i++) {
      act(() => vi.advanceTimersByTime(GLIDE_MS / 4));
      seen.push(result.current);
    }
    expect(seen).toEqual([90, 80, 70, 60]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('starts the next glide from where the last one stands, dropping what was left of it', () => {
    const { result, rerender } = renderHook(({ value }) => useSteppedGlide(value, 4), { initialProps: { value: 100 } });
    rerender({ value: 60 });
    act(() => vi.advanceTimersByTime(250));
    expect(result.current).toBe(90);
    // A new value between two steps: its own four steps from 90 start now.
    act(() => vi.advanceTimersByTime(50));
    rerender({ value: 40 });
    act(() => vi.advanceTimersByTime(220));
    expect(result.current).toBe(90);
    const seen: number[] = [];
    for (let i = 0; i < 4; i++) {
      act(() => vi.advanceTimersByTime(i === 0 ? 30 : GLIDE_MS / 4));
      seen.push(result.current);
    }
    expect(seen).toEqual([77.5, 65, 52.5, 40]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('jumps at once with one step, leaving no timer', () => {
    const { result, rerender } = renderHook(({ value }) => useSteppedGlide(value, 1), { initialProps: { value: 100 } });
    rerender({ value: 99.6 });
    expect(result.current).toBe(99.6);
    expect(vi.getTimerCount()).toBe(0);
  });
});
