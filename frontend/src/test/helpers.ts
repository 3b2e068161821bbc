// Small pieces that component tests share.
import { act } from '@testing-library/react';
import { vi } from 'vitest';

/** A promise with its settling functions at hand, for answers that arrive when the test says so. */
export function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Moves fake timers on by ms and lets React apply what they set off. */
export const tick = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

/** Raises a window event carrying detail, as the notification checks do. */
export const raise = (event: string, detail: unknown) =>
  act(() => {
    window.dispatchEvent(new CustomEvent(event, { detail }));
  });
