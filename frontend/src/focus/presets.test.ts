import { afterEach, describe, expect, it, vi } from 'vitest';
import { FOCUS_PRESETS_CHANGED, FOCUS_PRESETS_KEY, readFocusPresets, saveFocusPresets } from './presets';

afterEach(() => window.localStorage.removeItem(FOCUS_PRESETS_KEY));

describe('focus presets', () => {
  it.each([
    ['nothing stored', null, [25, 50, 90]],
    ['not JSON', '{oops', [25, 50, 90]],
    ['not a list', '{"a":1}', [25, 50, 90]],
    ['an empty list', '[]', [25, 50, 90]],
    ['only bad entries', '[0, 481, "x", null]', [25, 50, 90]],
    ['mixed entries, stored order kept', '[0, 2.5, 600, "45"]', [2, 45]],
    ['unsorted list', '[90, 15]', [90, 15]],
  ])('reads %s', (_name, stored, want) => {
    if (stored !== null) window.localStorage.setItem(FOCUS_PRESETS_KEY, stored);
    expect(readFocusPresets()).toEqual(want);
  });

  it('saves distinct whole minutes in range, sorted, and raises the change event', () => {
    const heard = vi.fn();
    window.addEventListener(FOCUS_PRESETS_CHANGED, heard);
    expect(saveFocusPresets([50, 25, 45.7, 90, 45, 0, 481])).toEqual([25, 45, 50, 90]);
    window.removeEventListener(FOCUS_PRESETS_CHANGED, heard);
    expect(window.localStorage.getItem(FOCUS_PRESETS_KEY)).toBe('[25,45,50,90]');
    expect(heard).toHaveBeenCalledTimes(1);
  });
});
