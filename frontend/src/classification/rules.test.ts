import { describe, expect, it } from 'vitest';
import { DEFAULT_APP_RULES, matchRuleCategory } from './rules';

describe('matchRuleCategory', () => {
  it.each([
    ['QQMusic.exe', undefined, 'communication'], // "qq" comes before "qqmusic"
    ['1Password.exe', undefined, 'productivity'], // before "word"
    ['WINWORD.EXE', undefined, 'documents'],
    ['Code.exe', undefined, 'development'],
    ['chrome', 'm.youtube.com', 'browsing'], // the process decides first
    ['', 'm.youtube.com', 'media'],
    ['', 'x.com', 'social'],
    ['', 'mobile.x.com', 'social'],
    ['', 'netflix.com', 'media'], // a site pattern is not a substring: x.com does not claim it
    ['', 'notx.com', 'other'],
    ['', 'GITHUB.COM', 'development'],
    ['', 'docs.google.com', 'other'], // "google docs" holds a blank and never matches
    ['', undefined, 'other'],
    ['unknown-tool', 'example.org', 'other'],
    ['网易云音乐', undefined, 'media'],
  ])('%j on %j is %s', (process, domain, category) => {
    expect(matchRuleCategory(process, domain)).toBe(category);
  });

  it('holds 128 process and 28 domain entries', () => {
    expect(DEFAULT_APP_RULES).toHaveLength(156);
    expect(DEFAULT_APP_RULES.filter((r) => r.matchType === 'domain')).toHaveLength(28);
  });
});
