import type { KeyboardEvent } from 'react';

export type Orientation = 'horizontal' | 'vertical';

/**
 * Where a key moves the focus in a row (or column) of `count` items when the
 * focus is at `index`: the arrows of the orientation step by one and wrap
 * around, Home and End go to the ends. Null for any other key, so that the
 * caller leaves the key to the browser.
 */
export function nextIndex(key: string, index: number, count: number, orientation: Orientation = 'horizontal'): number | null {
  if (count <= 0) return null;
  const [back, forward] = orientation === 'horizontal' ? ['ArrowLeft', 'ArrowRight'] : ['ArrowUp', 'ArrowDown'];
  switch (key) {
    case back:
      return (index - 1 + count) % count;
    case forward:
      return (index + 1) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

/**
 * Key handler of a group with one tab stop (roving tabindex): the items are
 * the group's elements matching `selector`, the focused one is found from the
 * event, and the item the key leads to gets the focus and is passed to
 * `onMove` (a tab list selects it there).
 */
export function rovingKeyDown(
  e: KeyboardEvent<HTMLElement>,
  selector: string,
  orientation: Orientation = 'horizontal',
  onMove?: (item: HTMLElement, index: number) => void,
): void {
  if (e.altKey || e.ctrlKey || e.metaKey) return;
  const items = Array.from(e.currentTarget.querySelectorAll<HTMLElement>(selector));
  const at = items.findIndex((el) => el === document.activeElement || el.contains(document.activeElement));
  if (at < 0) return;
  const next = nextIndex(e.key, at, items.length, orientation);
  if (next === null) return;
  e.preventDefault();
  items[next].focus();
  onMove?.(items[next], next);
}

/**
 * Where a key moves the focus in a grid of `rows` rows of controls: the arrows
 * step one row or one control and stop at the edges, Home and End go to the
 * ends of the row (with Ctrl, to the first and last row), Page Up and Page
 * Down ten rows. Null for any other key.
 */
export function gridKeyTarget(
  key: string,
  ctrl: boolean,
  at: { row: number; col: number },
  rows: number,
  cols: number,
): { row: number; col: number } | null {
  if (rows <= 0 || cols <= 0) return null;
  const clamp = (n: number, size: number) => Math.min(size - 1, Math.max(0, n));
  const { row, col } = at;
  switch (key) {
    case 'ArrowUp':
      return { row: clamp(row - 1, rows), col };
    case 'ArrowDown':
      return { row: clamp(row + 1, rows), col };
    case 'ArrowLeft':
      return { row, col: clamp(col - 1, cols) };
    case 'ArrowRight':
      return { row, col: clamp(col + 1, cols) };
    case 'PageUp':
      return { row: clamp(row - 10, rows), col };
    case 'PageDown':
      return { row: clamp(row + 10, rows), col };
    case 'Home':
      return ctrl ? { row: 0, col } : { row, col: 0 };
    case 'End':
      return ctrl ? { row: rows - 1, col } : { row, col: cols - 1 };
    default:
      return null;
  }
}
