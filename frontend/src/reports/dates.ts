// Calendar rules of the reports: every date sent to the native side is a local
// calendar date written "yyyy-MM-dd".
import { addDays, differenceInCalendarDays } from 'date-fns';
import { localDateText } from '@/lib/utils';

export const MAX_CUSTOM_SPAN_DAYS = 90;

/** 00:00 local time of the Monday of d's week; a Sunday belongs to the week that ends on it. */
export function weekStartOf(d: Date): Date {
  const back = (d.getDay() + 6) % 7;
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - back);
}

/** The seven local dates of the week that starts on monday, as {start, end} texts. */
export function weekSpan(monday: Date): { start: string; end: string } {
  return { start: localDateText(monday), end: localDateText(addDays(monday, 6)) };
}

/**
 * The week label the insight service expects: the Monday's year, "-W" and the
 * week of the month (1 to 6) in two digits.
 */
export function insightWeekLabel(monday: Date): string {
  const firstWeekday = new Date(monday.getFullYear(), monday.getMonth(), 1).getDay();
  const week = Math.ceil((monday.getDate() + firstWeekday) / 7);
  return `${monday.getFullYear()}-W${String(week).padStart(2, '0')}`;
}

/** First and last local date of a month (month 1 to 12). */
export function monthSpan(year: number, month: number): { start: string; end: string } {
  const days = new Date(year, month, 0).getDate();
  const ym = `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}`;
  return { start: `${ym}-01`, end: `${ym}-${String(days).padStart(2, '0')}` };
}

/** Moves a month by delta, carrying into the year. */
export function shiftMonth(year: number, month: number, delta: number): { year: number; month: number } {
  const index = year * 12 + (month - 1) + delta;
  return { year: Math.floor(index / 12), month: (((index % 12) + 12) % 12) + 1 };
}

/** The local date a "yyyy-MM-dd" text names, or null when it names no real date. */
export function parseLocalDate(text: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(y, mo - 1, d);
  date.setFullYear(y); // years below 100 would otherwise land in the 1900s
  if (date.getFullYear() !== y || date.getMonth() !== mo - 1 || date.getDate() !== d) return null;
  return date;
}

export type CustomRangeProblem = 'invalid' | 'order' | 'tooLong';

/**
 * Checks the custom span before it is sent. The native report compares the
 * texts as text, so anything but two real dates in order would select another
 * span (an empty start selects all history); such input is refused here.
 */
export function checkCustomRange(start: string, end: string): CustomRangeProblem | null {
  const s = parseLocalDate(start);
  const e = parseLocalDate(end);
  if (!s || !e) return 'invalid';
  const span = differenceInCalendarDays(e, s);
  if (span < 0) return 'order';
  if (span > MAX_CUSTOM_SPAN_DAYS) return 'tooLong';
  return null;
}
