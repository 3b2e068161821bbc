import { describe, expect, it } from 'vitest';
import { DEFAULT_PREFERENCES, initialPersisted, persistedEnvelope, restorePersisted } from './ui';

const initial = initialPersisted('zh-CN');

describe('persisted preferences', () => {
  it('keeps every initial value without a stored record or with invalid JSON', () => {
    expect(restorePersisted(null, initial)).toEqual(initial);
    expect(restorePersisted('{oops', initial)).toEqual(initial);
  });

  it('restores the stored top-level fields', () => {
    const raw = JSON.stringify({ state: { theme: 'light', themeColor: 'emerald', language: 'en-US', sidebarCollapsed: true }, version: 0 });
    expect(restorePersisted(raw, initial)).toMatchObject({ theme: 'light', themeColor: 'emerald', language: 'en-US', sidebarCollapsed: true });
  });

  it('merges a stored preferences record that lacks fields over the defaults', () => {
    const raw = JSON.stringify({ state: { settings: { recordUrl: false } }, version: 0 });
    expect(restorePersisted(raw, initial).settings).toEqual({ ...DEFAULT_PREFERENCES, recordUrl: false });
  });

  it('keeps the default preferences when the record is missing', () => {
    const raw = JSON.stringify({ state: { theme: 'light' }, version: 0 });
    expect(restorePersisted(raw, initial).settings).toEqual(DEFAULT_PREFERENCES);
  });

  it('writes the six persisted fields in the envelope', () => {
    const parsed = JSON.parse(persistedEnvelope({ ...initial, theme: 'light' }));
    expect(parsed.version).toBe(0);
    expect(Object.keys(parsed.state)).toEqual(['theme', 'themeColor', 'customThemeColor', 'settings', 'sidebarCollapsed', 'language']);
    expect(parsed.state.settings).toEqual(DEFAULT_PREFERENCES);
  });
});
