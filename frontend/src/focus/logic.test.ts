import { describe, expect, it } from 'vitest';
import {
  appMetaIndex, buildSuggestions, filterSuggestions, formatHoursMinutes, formatTimer, formatUsage, normalizeDomain,
  normalizeProcess, parseInstant, parsePresetInput, remainingSeconds, ruleDisplay, ruleKey, secondsLeft, summaryMinutes,
  utcDate, weekTrend,
} from './logic';
import type { FocusHistoryItem, TopApp } from './types';

const app = (processName: string, displayName: string, totalSeconds: number, iconPath: string | null = null): TopApp => ({
  appId: processName, processName, displayName, iconPath, totalSeconds, percentage: 0,
});

describe('time texts', () => {
  it.each([
    ['2026-03-01T09:15:02+00:00', Date.UTC(2026, 2, 1, 9, 15, 2)],
    ['2026-03-01T09:15:02.5+00:00', Date.UTC(2026, 2, 1, 9, 15, 2, 500)],
    ['2026-03-01T09:15:02.123456789+00:00', Date.UTC(2026, 2, 1, 9, 15, 2, 123)],
    ['2026-03-01t11:15:02+02:00', Date.UTC(2026, 2, 1, 9, 15, 2)],
    ['2026-03-01 09:15:02', Date.UTC(2026, 2, 1, 9, 15, 2)],
    ['2026-03-01T09:15:02Z', Date.UTC(2026, 2, 1, 9, 15, 2)],
  ])('reads %s', (text, ms) => expect(parseInstant(text)).toBe(ms));

  it('does not read other texts', () => {
    expect(parseInstant('yesterday')).toBeNaN();
    expect(parseInstant('')).toBeNaN();
  });

  it('counts down to zero only once the whole target has passed', () => {
    const start = Date.UTC(2026, 2, 1, 9, 0, 0);
    const s = { startedAt: '2026-03-01T09:00:00+00:00', targetSec: 1500 };
    expect(remainingSeconds(s, start)).toBe(1500);
    expect(remainingSeconds(s, start + 300)).toBe(1500);
    expect(remainingSeconds(s, start + 1_499_500)).toBe(1);
    expect(remainingSeconds(s, start + 1_500_000)).toBe(0);
    expect(remainingSeconds(s, start + 9_000_000)).toBe(0);
    // The ring's seconds are not rounded: it keeps to the clock whatever the tick's place within a second.
    expect(secondsLeft(s, start + 300)).toBe(1499.7);
    expect(secondsLeft(s, start + 1_499_500)).toBe(0.5);
    expect(secondsLeft(s, start + 9_000_000)).toBe(0);
    expect(secondsLeft({ startedAt: 'soon', targetSec: 1500 }, start)).toBe(1500);
  });

  it.each([
    [0, '00:00'], [65, '01:05'], [1500, '25:00'], [28800, '480:00'],
  ])('shows %i s as %s', (sec, text) => expect(formatTimer(sec)).toBe(text));

  // The elapsed time in whole seconds, capped at the target, to the nearest minute: half a minute rounds up.
  it.each([
    [29_000, 1500, 0],
    [29_499, 1500, 0],
    [29_500, 1500, 1],
    [30_000, 1500, 1],
    [89_000, 1500, 1],
    [90_000, 1500, 2],
    [10 * 3600_000, 1500, 25],
    [10 * 60_000, 100, 2],
    [-5000, 1500, 0],
  ])('%i ms into a session with a target of %i s, the summary says %i min', (ms, targetSec, minutes) =>
    expect(summaryMinutes('2026-03-01T09:00:00+00:00', targetSec, Date.UTC(2026, 2, 1, 9, 0, 0) + ms)).toBe(minutes));

  it('writes UTC calendar dates', () => {
    const now = Date.UTC(2026, 0, 30, 0, 30);
    expect(utcDate(now)).toBe('2026-01-30');
    expect(utcDate(now, 29)).toBe('2026-01-01');
  });

  it.each([[0, '0h 0m'], [40, '0h 40m'], [125.4, '2h 5m']])('writes %f minutes as %s', (m, text) =>
    expect(formatHoursMinutes(m)).toBe(text));

  it.each([
    [0, '1s'], [0.3, '1s'], [42.4, '42s'], [60, '1m'], [749, '12m'], [7200, '2h'], [7500, '2h 5m'],
  ])('writes a use of %f s as %s', (s, text) => expect(formatUsage(s)).toBe(text));
});

describe('seven-day trend', () => {
  const now = new Date(2026, 2, 10, 15, 0).getTime();
  const item = (startedAt: Date, actualSec: number, status = 'completed'): FocusHistoryItem => ({
    id: String(actualSec), startedAt: startedAt.toISOString().replace('Z', '+00:00'), targetSec: 1500, actualSec,
    focusRate: 1, interruptionCount: 0, status,
  });

  it('adds each session to the local day of its start, counts given-up time and skips older days', () => {
    const days = weekTrend([
      item(new Date(2026, 2, 10, 9, 0), 1500),
      item(new Date(2026, 2, 10, 0, 5), 90, 'cancelled'),
      item(new Date(2026, 2, 4, 23, 50), 600),
      item(new Date(2026, 2, 2, 12, 0), 3000),
    ], now);
    expect(days.map((d) => d.date.getDate())).toEqual([4, 5, 6, 7, 8, 9, 10]);
    expect(days.map((d) => d.minutes)).toEqual([10, 0, 0, 0, 0, 0, 26.5]);
  });
});

describe('patterns', () => {
  it.each([
    ['  Slack.EXE ', 'Slack'], ['Code.app', 'Code'], ['notepad.exe.bak', 'notepad.exe.bak'], ['vim', 'vim'],
  ])('process %j becomes %j', (typed, stored) => expect(normalizeProcess(typed)).toBe(stored));

  it.each([
    ['HTTPS://www.YouTube.com/watch?v=1', 'youtube.com'],
    ['http://news.example.org?x=1', 'news.example.org'],
    ['localhost:8080/path', 'localhost:8080'],
    ['   ', ''],
  ])('domain %j becomes %j', (typed, stored) => expect(normalizeDomain(typed)).toBe(stored));

  it.each([
    ['1', 1], ['480', 480], ['45abc', 45], ['0', null], ['481', null], ['abc', null], ['', null],
  ])('preset input %j reads as %j', (text, n) => expect(parsePresetInput(text)).toBe(n));
});

describe('rule display', () => {
  const meta = appMetaIndex([app('Code.exe', 'Visual Code', 10, '/icons/code.png'), app('slack', 'Slack', 5)]);

  it.each([
    [{ pattern: 'code', matchType: 'process' }, 'Visual Code', 'Visual Code (code)', 'Visual Code (code)', '/icons/code.png'],
    [{ pattern: 'SLACK.exe', matchType: 'process' }, 'Slack', 'Slack (SLACK.exe)', 'Slack (SLACK.exe)', null],
    [{ pattern: 'Slack', matchType: 'process' }, 'Slack', 'Slack', 'Slack (Slack)', null],
    [{ pattern: 'game', matchType: 'process' }, 'game', 'game', 'game', null],
    [{ pattern: 'youtube.com', matchType: 'domain' }, 'youtube.com', 'youtube.com', 'youtube.com', null],
  ])('shows %j', (rule, label, text, title, iconPath) => {
    expect(ruleDisplay({ ruleId: 'r', isWhitelist: false, ...rule }, meta)).toEqual({ label, text, title, iconPath });
  });
});

describe('picker suggestions', () => {
  const apps = [app('Slack.exe', 'Slack', 300, '/s.png'), app('code', '', 900), app('  ', 'Blank', 5000)];
  const domains = [
    { urlDomain: 'www.youtube.com', pageTitle: null, durationSeconds: 200, visitCount: 1 },
    { urlDomain: 'youtube.com', pageTitle: null, durationSeconds: 250, visitCount: 1 },
    { urlDomain: 'Docs.Example.com', pageTitle: null, durationSeconds: 300, visitCount: 1 },
    { urlDomain: '', pageTitle: null, durationSeconds: 999, visitCount: 1 },
  ];

  it('merges equal sites, drops existing rules and blank names, most used first', () => {
    const list = buildSuggestions(apps, domains, new Set([ruleKey('process', 'code')]));
    expect(list.map((s) => [s.key, s.label, s.seconds])).toEqual([
      ['domain:youtube.com', 'youtube.com', 450],
      ['process:slack', 'Slack', 300],
      ['domain:docs.example.com', 'docs.example.com', 300],
    ]);
    expect(list[1]).toMatchObject({ pattern: 'Slack', kind: 'process', iconPath: '/s.png' });
  });

  it('labels an application without a display name by its process name', () => {
    expect(buildSuggestions([app('code', '', 1)], [], new Set())[0].label).toBe('code');
  });

  it('searches labels and patterns without regard to case', () => {
    const list = buildSuggestions(apps, domains, new Set());
    expect(filterSuggestions(list, '  YOU ').map((s) => s.pattern)).toEqual(['youtube.com']);
    expect(filterSuggestions(list, 'slack').map((s) => s.pattern)).toEqual(['Slack']);
    expect(filterSuggestions(list, '').length).toBe(list.length);
  });
});
