import { describe, expect, it } from 'vitest';
import { localDateText } from '@/lib/utils';
import { checkCustomRange, insightWeekLabel, monthSpan, parseLocalDate, shiftMonth, weekSpan, weekStartOf } from './dates';

describe('report dates', () => {
  it.each([
    ['Sunday 8 March 2026', new Date(2026, 2, 8, 23, 59), '2026-03-02', '2026-03-08'],
    ['Monday 2 March 2026', new Date(2026, 2, 2, 0, 0), '2026-03-02', '2026-03-08'],
    ['Wednesday 31 December 2025', new Date(2025, 11, 31, 12), '2025-12-29', '2026-01-04'],
  ])('the week of %s starts on its Monday at midnight', (_name, day, start, end) => {
    const monday = weekStartOf(day);
    expect(localDateText(monday)).toBe(start);
    expect([monday.getHours(), monday.getMinutes(), monday.getSeconds(), monday.getMilliseconds()]).toEqual([0, 0, 0, 0]);
    expect(weekSpan(monday)).toEqual({ start, end });
  });

  it.each([
    [new Date(2026, 2, 9), '2026-W02'], // the month starts on a Sunday
    [new Date(2026, 2, 2), '2026-W01'],
    [new Date(2026, 2, 30), '2026-W05'],
    [new Date(2026, 5, 29), '2026-W05'],
  ])('labels the insight week of %s as %s', (monday, label) => {
    expect(insightWeekLabel(monday)).toBe(label);
  });

  it.each([
    [2026, 2, '2026-02-01', '2026-02-28'],
    [2024, 2, '2024-02-01', '2024-02-29'],
    [2026, 12, '2026-12-01', '2026-12-31'],
  ])('month %i-%i spans %s to %s', (y, m, start, end) => {
    expect(monthSpan(y, m)).toEqual({ start, end });
  });

  it('steps months across years', () => {
    expect(shiftMonth(2026, 1, -1)).toEqual({ year: 2025, month: 12 });
    expect(shiftMonth(2025, 12, 1)).toEqual({ year: 2026, month: 1 });
    expect(shiftMonth(2026, 6, 1)).toEqual({ year: 2026, month: 7 });
  });

  it.each(['', '2026-3-1', '2026-02-30', '2026-13-01', 'abc', ' 2026-03-01', '2026-03-01T00:00'])('reads %j as no date', (text) => {
    expect(parseLocalDate(text)).toBeNull();
  });

  it.each([
    ['2026-01-01', '2026-04-01', null],
    ['2026-01-01', '2026-04-02', 'tooLong'],
    ['2026-03-05', '2026-03-05', null],
    ['2026-03-05', '2026-03-04', 'order'],
    ['', '2026-03-04', 'invalid'],
    ['2026-03-01', '', 'invalid'],
    ['2026-3-1', '2026-03-31', 'invalid'],
  ])('custom span %j to %j: %s', (start, end, problem) => {
    expect(checkCustomRange(start, end)).toBe(problem);
  });
});
