import { describe, expect, it } from 'vitest';
import i18n, { chooseLanguage } from './index';
import zhCN from './locales/zh-CN';
import enUS from './locales/en-US';

function flatten(obj: object, prefix = ''): [string, unknown][] {
  return Object.entries(obj).flatMap(([k, v]) =>
    v && typeof v === 'object' && !Array.isArray(v) ? flatten(v, `${prefix}${k}.`) : [[`${prefix}${k}`, v] as [string, unknown]],
  );
}

const placeholders = (v: unknown) => [...String(v).matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe('translation tables', () => {
  const zh = flatten(zhCN);
  const en = flatten(enUS);

  it('have the same keys in the same order', () => {
    expect(en.map(([k]) => k)).toEqual(zh.map(([k]) => k));
    expect(zh).toHaveLength(1236);
  });

  it('use the same placeholders in both languages', () => {
    const enMap = new Map(en);
    const mismatched = zh.filter(([k, v]) => placeholders(v).join() !== placeholders(enMap.get(k)).join()).map(([k]) => k);
    expect(mismatched).toEqual([]);
  });

  it('hold every key the interface asks for by name', () => {
    const sources = import.meta.glob(['../**/*.{ts,tsx}', '!../**/*.test.{ts,tsx}'], { query: '?raw', import: 'default', eager: true });
    const asked = new Set<string>();
    for (const text of Object.values(sources) as string[]) {
      for (const m of text.matchAll(/\bt\(\s*'([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)'/g)) asked.add(m[1]);
    }
    const known = (table: [string, unknown][]) => {
      const keys = new Set(table.map(([k]) => k.replace(/_(one|other)$/, '')));
      // A key may name a whole branch (the weekday list) as well as a text.
      return (k: string) => keys.has(k) || table.some(([key]) => key.startsWith(`${k}.`));
    };
    const inZh = known(zh);
    const inEn = known(en);
    // Texts outside the tables, each asked for with a default text of its own.
    const withOwnDefault = [
      'goals.suggestionHistory', 'goals.suggestionTemplate',
      'settings.about.downloadProgress', 'settings.about.downloading', 'settings.about.installing',
      'settings.account.avatarChange', 'settings.account.avatarInvalidType',
    ];
    expect(asked.size).toBeGreaterThan(300);
    expect([...asked].filter((k) => !inZh(k) || !inEn(k)).sort()).toEqual(withOwnDefault);
  });

  it('hold only texts, except the weekday list', () => {
    const odd = [...zh, ...en].filter(([k, v]) => typeof v !== 'string' && k !== 'checkInCalendar.weekdays');
    expect(odd).toEqual([]);
    expect(zhCN.checkInCalendar.weekdays).toHaveLength(7);
    expect(enUS.checkInCalendar.weekdays[0]).toBe('Sun');
  });
});

describe('language choice', () => {
  const stored = (language: string) => JSON.stringify({ state: { language }, version: 0 });
  it.each([
    [stored('en-US'), ['zh-CN'], 'en-US'],
    [null, ['fr-FR', 'en-GB'], 'en-US'],
    [null, ['fr-FR'], 'zh-CN'],
    [null, ['zh-TW'], 'zh-CN'],
    [null, ['de', 'en-US', 'zh-CN'], 'en-US'],
    [null, [], 'zh-CN'],
    ['{not json', ['en-US'], 'en-US'],
    [stored(''), ['en-AU'], 'en-US'],
    [stored('en-GB'), ['zh-CN'], 'en-US'],
    [stored('fr'), ['en-US'], 'zh-CN'],
  ])('stored %s with system %j gives %s', (raw, preferred, language) => {
    expect(chooseLanguage(raw, preferred)).toBe(language);
  });
});

describe('lookup', () => {
  it('fills placeholders and falls back to Chinese, then the default, then the key', async () => {
    await i18n.changeLanguage('en-US');
    expect(i18n.t('tray.startFocus', { minutes: 50 })).toBe('▶ Start focus (50 min)');
    i18n.addResource('zh-CN', 'translation', 'testOnly.zhOnly', '只有中文');
    expect(i18n.t('testOnly.zhOnly')).toBe('只有中文');
    expect(i18n.t('settings.about.downloading', '正在下载更新...')).toBe('正在下载更新...');
    expect(i18n.t('nav.login')).toBe('nav.login');
    await i18n.changeLanguage('zh-CN');
    expect(i18n.t('common.yearMonth', { year: 2026, month: 4 })).toBe('2026年4月');
  });
});

describe('counted texts', () => {
  it.each([
    ['common.days', {}, 'day', 'days'],
    ['settings.data.dataManagement.appCount', {}, '1 app', '2 apps'],
    ['timeline.moreApps', {}, '+1 app', '+2 apps'],
    ['focus.summary.durationLine', { min: 25 }, '25 min · 1 distraction', '25 min · 2 distractions'],
    ['profile.milestoneRemaining', {}, '1 day', '2 days'],
    ['dailySummary.streak', {}, 'Active streak: 1 day', 'Active streak: 2 days'],
  ])('%s reads singular for one and plural otherwise in English, one text in Chinese', async (key, extra, one, two) => {
    const at = (n: number) => i18n.t(key, { ...extra, count: n, days: n, remaining: n });
    await i18n.changeLanguage('en-US');
    expect([at(1), at(2), at(0).replace('0', '2')]).toEqual([one, two, two]);
    await i18n.changeLanguage('zh-CN');
    expect(at(1).replace('1', '2')).toBe(at(2));
  });

  it('give every singular form its plural text in both tables', () => {
    for (const table of [flatten(zhCN), flatten(enUS)]) {
      const keys = new Set(table.map(([k]) => k));
      const singular = table.filter(([k]) => k.endsWith('_one')).map(([k]) => k);
      expect(singular.length).toBeGreaterThan(10);
      expect(singular.filter((k) => !keys.has(k.replace(/_one$/, '')))).toEqual([]);
    }
  });
});

describe('page language', () => {
  it('follows the interface language', async () => {
    await i18n.changeLanguage('en-US');
    expect(document.documentElement.lang).toBe('en-US');
    await i18n.changeLanguage('zh-CN');
    expect(document.documentElement.lang).toBe('zh-CN');
  });
});
