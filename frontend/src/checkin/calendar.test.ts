import { describe, expect, it } from 'vitest';
import { buildCalendarDays, cellMark, monthCounts, shiftMonth } from './calendar';
import type { CheckIn, CheckInTier } from './types';

function checkIn(date: string, tier: CheckInTier | null, isValid = true): CheckIn {
  return { date, activeSec: 3600, focusSec: 1800, efficiency: 0.5, isValid, isMakeup: false, createdAt: '2026-02-01T00:00:00Z', tier, basePoints: 5, bonusMultiplier: 1, totalPoints: 5 };
}

describe('buildCalendarDays', () => {
  it.each([
    // year, month, leading, month days, trailing, first cell, last cell
    [2026, 2, 0, 28, 14, '2026-02-01', '2026-03-14'],
    [2025, 3, 6, 31, 5, '2025-02-23', '2025-04-05'],
    [2026, 1, 4, 31, 7, '2025-12-28', '2026-02-07'],
    [2025, 12, 1, 31, 10, '2025-11-30', '2026-01-10'],
  ])('%i-%i: %i leading, %i days, %i trailing', (year, month, leading, inMonth, trailing, first, last) => {
    const cells = buildCalendarDays(year, month, '', [], []);
    expect(cells).toHaveLength(42);
    expect(cells.slice(0, leading).every((c) => !c.isCurrentMonth)).toBe(true);
    expect(cells.filter((c) => c.isCurrentMonth)).toHaveLength(inMonth);
    expect(cells.slice(leading + inMonth).every((c) => !c.isCurrentMonth)).toBe(true);
    expect(42 - leading - inMonth).toBe(trailing);
    expect(cells[0].date).toBe(first);
    expect(cells[41].date).toBe(last);
  });

  it('marks today, check-ins and shield days only inside the month', () => {
    const cells = buildCalendarDays(2026, 4, '2026-04-10', [checkIn('2026-04-02', 'basic'), checkIn('2026-03-31', 'perfect')], ['2026-04-05', '2026-03-30']);
    const by = (d: string) => cells.find((c) => c.date === d && c.isCurrentMonth) ?? cells.find((c) => c.date === d)!;
    expect(by('2026-04-10').isToday).toBe(true);
    expect(cells.filter((c) => c.isToday)).toHaveLength(1);
    expect(by('2026-04-02').checkIn?.tier).toBe('basic');
    expect(by('2026-04-05').isProtected).toBe(true);
    // the leading March cells carry nothing even when the data names their dates
    expect(by('2026-03-31').checkIn).toBeUndefined();
    expect(by('2026-03-30').isProtected).toBe(false);
  });
});

describe('cell marks and month counts', () => {
  const base = { day: 1, isCurrentMonth: true, isToday: false, date: '2026-03-01' };
  it.each([
    ['valid check-in on a shield day shows the check-in', { ...base, checkIn: checkIn('2026-03-01', 'quality'), isProtected: true }, { kind: 'checkIn', tier: 'quality' }],
    ['invalid check-in on a shield day shows the shield', { ...base, checkIn: checkIn('2026-03-01', 'perfect', false), isProtected: true }, { kind: 'protected' }],
    ['invalid check-in alone shows nothing', { ...base, checkIn: checkIn('2026-03-01', 'basic', false), isProtected: false }, null],
    ['valid check-in without a tier keeps its mark', { ...base, checkIn: checkIn('2026-03-01', null), isProtected: false }, { kind: 'checkIn', tier: null }],
  ])('%s', (_, cell, mark) => {
    expect(cellMark(cell)).toEqual(mark);
  });

  it('counts only valid rows, and perfect ones among them', () => {
    expect(monthCounts([checkIn('a', 'perfect'), checkIn('b', 'perfect', false), checkIn('c', 'basic'), checkIn('d', null)])).toEqual({ valid: 3, perfect: 1 });
  });

  it('moves months across years', () => {
    expect(shiftMonth(2026, 1, -1)).toEqual({ year: 2025, month: 12 });
    expect(shiftMonth(2025, 12, 1)).toEqual({ year: 2026, month: 1 });
    expect(shiftMonth(2026, 5, -17)).toEqual({ year: 2024, month: 12 });
  });
});
