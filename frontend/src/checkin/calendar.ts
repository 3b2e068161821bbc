import type { CheckIn, CheckInTier } from './types';

export interface CalendarDay {
  date: string;
  day: number;
  isCurrentMonth: boolean;
  isToday: boolean;
  checkIn?: CheckIn;
  isProtected: boolean;
}

export const CALENDAR_CELLS = 42;

const pad2 = (n: number) => String(n).padStart(2, '0');

/** The date text of a cell: the year as a plain number, month and day zero-padded. */
export function dayText(year: number, month: number, day: number): string {
  return `${year}-${pad2(month)}-${pad2(day)}`;
}

export function todayText(now: Date = new Date()): string {
  return dayText(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

/** Moves a (year, month 1..12) pair by a number of months; the year follows. */
export function shiftMonth(year: number, month: number, by: number): { year: number; month: number } {
  const index = year * 12 + (month - 1) + by;
  return { year: Math.floor(index / 12), month: (index % 12 + 12) % 12 + 1 };
}

function daysIn(year: number, month: number): number {
  return new Date(year, month, 0).getDate();
}

/** Six weeks of cells starting on a Sunday, with the month's days in between. */
export function buildCalendarDays(
  year: number,
  month: number,
  today: string,
  checkIns: readonly CheckIn[],
  shieldDays: readonly string[],
): CalendarDay[] {
  const cells: CalendarDay[] = [];
  const leading = new Date(year, month - 1, 1).getDay();
  const prev = shiftMonth(year, month, -1);
  const prevDays = daysIn(prev.year, prev.month);
  for (let i = leading - 1; i >= 0; i--) {
    const day = prevDays - i;
    cells.push({ date: dayText(prev.year, prev.month, day), day, isCurrentMonth: false, isToday: false, isProtected: false });
  }
  const byDate = new Map(checkIns.map((c) => [c.date, c]));
  const shields = new Set(shieldDays);
  for (let day = 1; day <= daysIn(year, month); day++) {
    const date = dayText(year, month, day);
    cells.push({ date, day, isCurrentMonth: true, isToday: date === today, checkIn: byDate.get(date), isProtected: shields.has(date) });
  }
  const next = shiftMonth(year, month, 1);
  for (let day = 1; cells.length < CALENDAR_CELLS; day++) {
    cells.push({ date: dayText(next.year, next.month, day), day, isCurrentMonth: false, isToday: false, isProtected: false });
  }
  return cells;
}

/** The header figures: valid check-ins of the month and how many of them are perfect. */
export function monthCounts(checkIns: readonly CheckIn[]): { valid: number; perfect: number } {
  const valid = checkIns.filter((c) => c.isValid);
  return { valid: valid.length, perfect: valid.filter((c) => c.tier === 'perfect').length };
}

/** How a cell is marked: by a valid check-in first, else by a shield, else not at all. */
export function cellMark(cell: CalendarDay): { kind: 'checkIn'; tier: CheckInTier | null } | { kind: 'protected' } | null {
  if (cell.checkIn?.isValid) return { kind: 'checkIn', tier: cell.checkIn.tier };
  if (cell.isProtected) return { kind: 'protected' };
  return null;
}
