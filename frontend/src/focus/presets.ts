// The focus durations offered on the focus page, kept in the web view's
// local storage. The focus page, the focus settings and the tray texts all
// read them through `readFocusPresets`.

export const FOCUS_PRESETS_KEY = 'dayweaver.focus.presets';
export const FOCUS_PRESETS_CHANGED = 'focus-presets-changed';
export const DEFAULT_FOCUS_PRESETS: readonly number[] = [25, 50, 90];
export const PRESET_MIN = 1;
export const PRESET_MAX = 480;

const inRange = (n: number) => Number.isFinite(n) && n >= PRESET_MIN && n <= PRESET_MAX;

/** Stored presets in stored order, whole minutes from 1 to 480; never empty (the defaults stand in). */
export function readFocusPresets(): number[] {
  let parsed: unknown;
  try {
    const raw = window.localStorage.getItem(FOCUS_PRESETS_KEY);
    if (raw === null) return [...DEFAULT_FOCUS_PRESETS];
    parsed = JSON.parse(raw);
  } catch {
    return [...DEFAULT_FOCUS_PRESETS];
  }
  if (!Array.isArray(parsed)) return [...DEFAULT_FOCUS_PRESETS];
  const list = parsed.map((v) => Number(v)).filter(inRange).map((n) => Math.floor(n));
  return list.length > 0 ? list : [...DEFAULT_FOCUS_PRESETS];
}

/** Stores the distinct whole minutes from 1 to 480 in ascending order and tells the listeners. */
export function saveFocusPresets(presets: readonly number[]): number[] {
  const list = [...new Set(presets.map((n) => Math.floor(n)).filter(inRange))].sort((a, b) => a - b);
  try {
    window.localStorage.setItem(FOCUS_PRESETS_KEY, JSON.stringify(list));
  } catch {
    // storage unavailable: the list lives for this page only
  }
  window.dispatchEvent(new Event(FOCUS_PRESETS_CHANGED));
  return list;
}
