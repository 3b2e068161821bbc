import { describe, expect, it } from 'vitest';
import { gridKeyTarget, nextIndex } from './roving';

describe('nextIndex', () => {
  it.each([
    ['ArrowRight', 0, 'horizontal', 1],
    ['ArrowRight', 3, 'horizontal', 0],
    ['ArrowLeft', 0, 'horizontal', 3],
    ['ArrowDown', 3, 'vertical', 0],
    ['ArrowUp', 2, 'vertical', 1],
    ['Home', 2, 'vertical', 0],
    ['End', 0, 'horizontal', 3],
    // The other orientation's arrows and other keys stay with the browser.
    ['ArrowDown', 1, 'horizontal', null],
    ['ArrowLeft', 1, 'vertical', null],
    ['Enter', 1, 'horizontal', null],
    ['Tab', 1, 'vertical', null],
  ] as const)('%s at %i (%s) of four goes to %s', (key, index, orientation, want) => {
    expect(nextIndex(key, index, 4, orientation)).toBe(want);
  });

  it('has nowhere to go in an empty group', () => {
    expect(nextIndex('ArrowRight', 0, 0)).toBeNull();
  });
});

describe('gridKeyTarget', () => {
  const at = { row: 5, col: 1 };
  it.each([
    ['ArrowUp', false, at, { row: 4, col: 1 }],
    ['ArrowDown', false, at, { row: 6, col: 1 }],
    ['ArrowLeft', false, at, { row: 5, col: 0 }],
    ['ArrowRight', false, at, { row: 5, col: 2 }],
    ['Home', false, at, { row: 5, col: 0 }],
    ['End', false, at, { row: 5, col: 2 }],
    ['Home', true, at, { row: 0, col: 1 }],
    ['End', true, at, { row: 19, col: 1 }],
    ['PageUp', false, at, { row: 0, col: 1 }],
    ['PageDown', false, at, { row: 15, col: 1 }],
    // The edges hold: no wrapping into the next row or around the list.
    ['ArrowUp', false, { row: 0, col: 0 }, { row: 0, col: 0 }],
    ['ArrowDown', false, { row: 19, col: 2 }, { row: 19, col: 2 }],
    ['ArrowLeft', false, { row: 3, col: 0 }, { row: 3, col: 0 }],
    ['ArrowRight', false, { row: 3, col: 2 }, { row: 3, col: 2 }],
    ['Enter', false, at, null],
    [' ', false, at, null],
  ])('%s (ctrl %s) from %o in 20 rows of three', (key, ctrl, from, want) => {
    expect(gridKeyTarget(key, ctrl, from, 20, 3)).toEqual(want);
  });
});
