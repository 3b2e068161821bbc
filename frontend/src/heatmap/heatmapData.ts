// Everything the heatmap view shows is derived here from the one list of
// sparse day records that the native side returns for the last 365 days.
import { addDays, startOfWeek, subDays } from 'date-fns';
import { localDateText } from '@/lib/utils';
import type { HeatmapDay } from './types';

export type Metric = 'active' | 'productivity';
export type TimeRange = '7d' | '30d' | '90d' | '365d';
export type ViewMode = 'calendar' | 'hourly';

export const TIME_RANGES: readonly TimeRange[] = ['7d', '30d', '90d', '365d'];
export const RANGE_DAYS: Readonly<Record<TimeRange, number>> = { '7d': 7, '30d': 30, '90d': 90, '365d': 365 };

/** Days loaded and drawn: today and the 364 days before it. */
export const LOADED_DAYS = 365;
/** A day counts as active above this many active seconds. */
export const ACTIVE_DAY_SECONDS = 300;
/** An hour counts as focus when its score is above this. */
export const FOCUS_SCORE = 0.5;
export const HOURLY_DAYS = 7;

export interface DayEntry {
  date: string;
  activeSec: number;
  focusSec: number;
  /** Score of the day weighted by active seconds, 0 to 1. */
  productivity: number;
  /** The figure of the chosen metric: active minutes or the productivity percentage. */
  value: number;
}

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** A "yyyy-MM-dd" text as local midnight of that date. */
export function parseDateKey(key: string): Date {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y, m - 1, d);
}

export function loadSpan(today: Date): { startDate: string; endDate: string } {
  return { startDate: localDateText(subDays(today, LOADED_DAYS - 1)), endDate: localDateText(today) };
}

/**
 * Nearest whole number, halves up. Float noise is dropped first, so that a
 * figure that is a half on paper (0.525 × 100) is not shown one below.
 */
export function roundHalfUp(x: number): number {
  return Math.round(Number(x.toPrecision(12)));
}

export function metricValue(metric: Metric, activeSec: number, productivity: number): number {
  return metric === 'active' ? roundHalfUp(activeSec / 60) : roundHalfUp(productivity * 100);
}

export function deriveDays(list: readonly HeatmapDay[], metric: Metric): DayEntry[] {
  return list.map((day) => {
    let activeSec = 0;
    let focusSec = 0;
    let weighted = 0;
    for (const h of day.hours ?? []) {
      const active = num(h.activeSec);
      const score = num(h.productivityScore);
      activeSec += active;
      if (score > FOCUS_SCORE) focusSec += active;
      weighted += score * active;
    }
    const productivity = activeSec > 0 ? weighted / activeSec : 0;
    return { date: day.date, activeSec, focusSec, productivity, value: metricValue(metric, activeSec, productivity) };
  });
}

export interface HeatmapSummary {
  currentStreak: number;
  longestStreak: number;
  totalActiveSec: number;
  avgEfficiency: number;
  activeDays: number;
  bestDay: DayEntry | null;
  /** Change of active time against last week, in percent. */
  weekOverWeek: number;
}

const isActive = (d: DayEntry) => d.activeSec > ACTIVE_DAY_SECONDS;

export function summarize(days: readonly DayEntry[], now: Date): HeatmapSummary {
  const active = new Set(days.filter(isActive).map((d) => d.date));

  let currentStreak = 0;
  for (let d = now; active.has(localDateText(d)); d = subDays(d, 1)) currentStreak++;

  let longestStreak = 0;
  let run = 0;
  for (let i = LOADED_DAYS - 1; i >= 0; i--) {
    run = active.has(localDateText(subDays(now, i))) ? run + 1 : 0;
    longestStreak = Math.max(longestStreak, run);
  }
  longestStreak = Math.max(longestStreak, currentStreak);

  let bestDay: DayEntry | null = null;
  for (const d of days) if (!bestDay || d.value > bestDay.value) bestDay = d;

  const monday = startOfWeek(now, { weekStartsOn: 1 });
  const lastMonday = subDays(monday, 7);
  let thisWeek = 0;
  let lastWeek = 0;
  for (const d of days) {
    const at = parseDateKey(d.date);
    if (at >= monday && at <= now) thisWeek += d.activeSec;
    else if (at >= lastMonday && at < monday) lastWeek += d.activeSec;
  }

  return {
    currentStreak,
    longestStreak,
    totalActiveSec: days.reduce((s, d) => s + d.activeSec, 0),
    avgEfficiency: days.length > 0 ? days.reduce((s, d) => s + d.productivity, 0) / days.length : 0,
    activeDays: active.size,
    bestDay,
    weekOverWeek: lastWeek > 0 ? ((thisWeek - lastWeek) / lastWeek) * 100 : 0,
  };
}

// ---- calendar grid ---------------------------------------------------------

export interface CalendarGrid {
  /** Week columns, Sunday to Saturday; null places pad the first column. */
  columns: (string | null)[][];
  /** Per column: the date whose month names it, or null when it shares the previous label's month. */
  monthLabels: (Date | null)[];
}

export function calendarGrid(today: Date): CalendarGrid {
  const first = subDays(today, LOADED_DAYS - 1);
  const columns: (string | null)[][] = [];
  let column: (string | null)[] = Array.from({ length: first.getDay() }, () => null);
  for (let i = 0; i < LOADED_DAYS; i++) {
    const d = addDays(first, i);
    column.push(localDateText(d));
    if (d.getDay() === 6) {
      columns.push(column);
      column = [];
    }
  }
  if (column.length > 0) columns.push(column);

  const monthLabels: (Date | null)[] = [];
  let lastMonth: string | null = null;
  for (const col of columns) {
    const key = col.find((k): k is string => k !== null)!;
    const month = key.slice(0, 7);
    if (month !== lastMonth) {
      monthLabels.push(parseDateKey(key));
      lastMonth = month;
    } else {
      monthLabels.push(null);
    }
  }
  return { columns, monthLabels };
}

export const LABEL_COLUMN = 32;

export interface CellLayout {
  size: number;
  gap: number;
  radius: number;
}

/** Cell size and gap that fit the columns into the measured width. */
export function cellLayout(width: number, columns: number): CellLayout {
  const free = width - LABEL_COLUMN;
  const sizeFor = (gap: number) => (columns > 0 ? Math.floor((free - gap * (columns - 1)) / columns) : 16);
  let gap = 4;
  let size = sizeFor(4);
  if (size < 14) {
    gap = 3;
    size = sizeFor(3);
    if (size < 11) {
      gap = 2;
      size = Math.max(8, sizeFor(2));
    }
  }
  size = Math.min(size, 32);
  const radius = size >= 18 ? 5 : size >= 14 ? 4 : size >= 10 ? 3 : 2;
  return { size, gap, radius };
}

export function maxValue(days: readonly DayEntry[]): number {
  return days.reduce((m, d) => Math.max(m, d.value), 1);
}

/** Colour level 0 to 4 of a value against the greatest value. */
export function colorLevel(value: number, max: number): number {
  if (value <= 0) return 0;
  const ratio = value / Math.max(max, 1);
  if (ratio < 0.25) return 1;
  if (ratio < 0.5) return 2;
  if (ratio < 0.75) return 3;
  return 4;
}

// ---- hourly grid -----------------------------------------------------------

/** The dates of the hourly grid's rows, oldest first (the bottom row). */
export function hourlyRowDates(today: Date): string[] {
  return Array.from({ length: HOURLY_DAYS }, (_, i) => localDateText(subDays(today, HOURLY_DAYS - 1 - i)));
}

/** One cell [hour, row, value] per hour with data, each in the row of its own date. */
export function hourlyCells(list: readonly HeatmapDay[], rowDates: readonly string[], metric: Metric): [number, number, number][] {
  const rowOf = new Map(rowDates.map((d, i) => [d, i]));
  const cells: [number, number, number][] = [];
  for (const day of list) {
    const row = rowOf.get(day.date);
    if (row === undefined) continue;
    for (const h of day.hours ?? []) {
      const score = num(h.productivityScore);
      cells.push([h.hour, row, metricValue(metric, num(h.activeSec), score)]);
    }
  }
  return cells;
}

export function hourlyScaleMax(cells: readonly [number, number, number][]): number {
  if (cells.length === 0) return 60;
  return cells.reduce((m, c) => Math.max(m, c[2]), 1);
}
