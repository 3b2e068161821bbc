import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/react';

// The beat keeps one clock for the whole page: each test takes a fresh copy of
// the module, so that no clock or listener of another test is left running.
let beat: typeof import('./beat');
let hidden = false;

beforeEach(async () => {
  vi.useFakeTimers();
  vi.resetModules();
  hidden = false;
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  beat = await import('./beat');
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function Dot({ id, on = true }: { id: string; on?: boolean }) {
  const ref = beat.useBeat<HTMLSpanElement>(on);
  return <span ref={ref} data-testid={id} />;
}

const opacity = (container: HTMLElement, id: string) => container.querySelector<HTMLElement>(`[data-testid=${id}]`)!.style.opacity;
// The design's pace, not the module's own constant: one change every half second.
const HALF_SECOND = 500;
const step = () => act(() => vi.advanceTimersByTime(HALF_SECOND));

describe('beat', () => {
  it('steps every element in time, two frames a second, and stops its clock when none is left', () => {
    const { container, rerender, unmount } = render(
      <>
        <Dot id="a" />
        <Dot id="b" />
      </>,
    );
    const seen: string[][] = [];
    for (let i = 0; i < 5; i++) {
      seen.push([opacity(container, 'a'), opacity(container, 'b')]);
      step();
    }
    // Full is just short of 1 (see the next test).
    expect(seen).toEqual([['0.999', '0.999'], ['0.7', '0.7'], ['0.4', '0.4'], ['0.7', '0.7'], ['0.999', '0.999']]);
    // Nothing changes between two steps: no frame to draw.
    act(() => vi.advanceTimersByTime(HALF_SECOND - 1));
    expect(opacity(container, 'a')).toBe('0.7');

    // One that stops beating is given back its own opacity; the other goes on.
    rerender(
      <>
        <Dot id="a" on={false} />
        <Dot id="b" />
      </>,
    );
    expect(opacity(container, 'a')).toBe('');
    step();
    expect(opacity(container, 'a')).toBe('');
    expect(opacity(container, 'b')).toBe('0.4');

    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('never steps to or from opacity 1 while it beats, and its full level draws as whole', () => {
    // A step across 1 makes the element a stacking context or takes that away: the web view
    // lays the page out for it, and on a short view repaints the whole of it.
    const { container } = render(<Dot id="a" />);
    step();
    const levels: number[] = [];
    for (let i = 0; i < 8; i++) {
      levels.push(Number(opacity(container, 'a')));
      step();
    }
    expect(Math.max(...levels)).toBeLessThan(1);
    expect(Math.round(Math.max(...levels) * 255)).toBe(255);
    expect(new Set(levels).size).toBe(3);
  });

  it('rests while the page is hidden, whole, and beats again once it shows', () => {
    const { container } = render(<Dot id="a" />);
    step();
    expect(opacity(container, 'a')).toBe('0.7');
    hidden = true;
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
    expect(opacity(container, 'a')).toBe('1');
    expect(vi.getTimerCount()).toBe(0);
    hidden = false;
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
    step();
    expect(opacity(container, 'a')).toBe('0.7');
  });

  it('holds still for a user who asks for less motion, also when the wish comes later', () => {
    const listeners: (() => void)[] = [];
    const query = { matches: true, addEventListener: (_: string, fn: () => void) => listeners.push(fn) };
    vi.stubGlobal('matchMedia', () => query);
    const { container } = render(<Dot id="a" />);
    step();
    step();
    expect(opacity(container, 'a')).toBe('1');
    expect(vi.getTimerCount()).toBe(0);

    query.matches = false;
    act(() => listeners.forEach((fn) => fn()));
    step();
    expect(opacity(container, 'a')).toBe('0.7');
    query.matches = true;
    act(() => listeners.forEach((fn) => fn()));
    expect(opacity(container, 'a')).toBe('1');
    expect(vi.getTimerCount()).toBe(0);
  });
});
