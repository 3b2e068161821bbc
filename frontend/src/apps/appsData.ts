import { format, startOfMonth, startOfWeek } from 'date-fns';
import type { TopApp } from '@/reports/types';

export type Period = 'today' | 'week' | 'month';
export const PERIODS: readonly Period[] = ['today', 'week', 'month'];
export const APP_LIMIT = 20;

/** First and last local date of a period that ends today; weeks start on Monday. */
export function periodSpan(period: Period, now: Date): { startDate: string; endDate: string } {
  const start = period === 'today' ? now : period === 'week' ? startOfWeek(now, { weekStartsOn: 1 }) : startOfMonth(now);
  return { startDate: format(start, 'yyyy-MM-dd'), endDate: format(now, 'yyyy-MM-dd') };
}

export function totalSeconds(apps: readonly TopApp[]): number {
  return apps.reduce((s, a) => s + (Number.isFinite(a.totalSeconds) ? a.totalSeconds : 0), 0);
}

/**
 * Share of the listed total in percent with one decimal, halves up (12.25 →
 * "12.3"). Computed on the whole number of thousandths so that a half is
 * exact and not lost to float rounding.
 */
export function shareText(seconds: number, total: number): string {
  if (total <= 0) return '0.0';
  return (Math.round((seconds * 1000) / total) / 10).toFixed(1);
}

export function shareOf(seconds: number, total: number): number {
  return total > 0 ? (seconds / total) * 100 : 0;
}

export function appName(app: Pick<TopApp, 'displayName' | 'processName'>): string {
  return app.displayName || app.processName;
}
