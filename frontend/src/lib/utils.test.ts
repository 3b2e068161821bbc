import { describe, expect, it } from 'vitest';
import { escapeHtml, formatClock, formatDuration } from './utils';

describe('durations', () => {
  it.each([
    [0, '0m', '0:00'],
    [59, '0m', '0:59'],
    [65, '1m', '1:05'],
    [1800, '30m', '30:00'],
    [3600, '1h 0m', '1:00'],
    [7500, '2h 5m', '2:05'],
    [90061, '25h 1m', '25:01'],
  ])('%i s gives %s and %s', (sec, short, clock) => {
    expect(formatDuration(sec)).toBe(short);
    expect(formatClock(sec)).toBe(clock);
  });

  it('treats an absent figure as zero', () => {
    expect(formatDuration(undefined)).toBe('0m');
    expect(formatClock(null)).toBe('0:00');
  });
});

describe('escapeHtml', () => {
  it('neutralises markup in names shown by chart tooltips', () => {
    expect(escapeHtml('<img src=x onerror="a()">&\'')).toBe('&lt;img src=x onerror=&quot;a()&quot;&gt;&amp;&#39;');
    expect(escapeHtml(null)).toBe('');
  });
});
