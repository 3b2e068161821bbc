import { describe, expect, it } from 'vitest';
import { subDays } from 'date-fns';
import { localDateText } from '@/lib/utils';
import {
  calendarGrid, cellLayout, colorLevel, deriveDays, hourlyCells, hourlyRowDates, hourlyScaleMax, loadSpan,
  maxValue, summarize, type DayEntry,
} from './heatmapData';
import type { HeatmapDay } from './types';

// A Wednesday, so that "this week" holds Monday to Wednesday.
const NOW = new Date(2026, 2, 11, 15, 30);
const ago = (n: number) => localDateText(subDays(NOW, n));
const day = (date: string, hours: [number, number, number][]): HeatmapDay => ({
  date,
  hours: hours.map(([hour, activeSec, productivityScore]) => ({ hour, activeSec, idleSec: 0, productivityScore })),
});
const entry = (date: string, activeSec: number, value = Math.round(activeSec / 60)): DayEntry => ({
  date, activeSec, focusSec: 0, productivity: 0, value,
});

describe('day entries', () => {
  it('derives active, focus, weighted productivity and the metric value', () => {
    const [one] = deriveDays([day('2026-03-10', [[9, 3600, 0.7]])], 'active');
    expect(one).toEqual({ date: '2026-03-10', activeSec: 3600, focusSec: 3600, productivity: 0.7, value: 60 });
    expect(deriveDays([day('2026-03-10', [[9, 3600, 0.7]])], 'productivity')[0].value).toBe(70);

    // A score of exactly 0.5 is not focus; productivity is weighted by seconds.
    const [mixed] = deriveDays([day('2026-03-10', [[9, 1800, 0.5], [10, 600, 0.7], [11, 600, 0]])], 'productivity');
    expect(mixed.focusSec).toBe(600);
    expect(mixed.productivity).toBeCloseTo((1800 * 0.5 + 600 * 0.7) / 3000);
    expect(mixed.value).toBe(44);

    expect(deriveDays([day('2026-03-10', [[3, 0, 0]])], 'active')[0]).toMatchObject({ productivity: 0, value: 0 });
  });

  it('loads the 365 dates ending today', () => {
    expect(loadSpan(NOW)).toEqual({ startDate: '2025-03-12', endDate: '2026-03-11' });
  });
});

describe('summary figures', () => {
  it('counts streaks of days above 300 active seconds', () => {
    const days = [
      ...Array.from({ length: 10 }, (_, i) => entry(ago(209 - i), 3600)),
      entry(ago(2), 300), // not active: the streak ending today starts after it
      entry(ago(1), 301),
      entry(ago(0), 4000),
    ];
    const s = summarize(days, NOW);
    expect(s.currentStreak).toBe(2);
    expect(s.longestStreak).toBe(10);
    expect(s.activeDays).toBe(12);
    expect(s.totalActiveSec).toBe(36000 + 300 + 301 + 4000);
  });

  it('has no current streak when today is not active', () => {
    const s = summarize([entry(ago(3), 900), entry(ago(2), 900), entry(ago(1), 900)], NOW);
    expect(s.currentStreak).toBe(0);
    expect(s.longestStreak).toBe(3);
  });

  it('picks the best day, earliest on ties and the first when all are 0', () => {
    expect(summarize([entry(ago(5), 600), entry(ago(4), 1200), entry(ago(3), 1200)], NOW).bestDay?.date).toBe(ago(4));
    expect(summarize([entry(ago(5), 0), entry(ago(4), 0)], NOW).bestDay?.date).toBe(ago(5));
    expect(summarize([], NOW)).toEqual({
      currentStreak: 0, longestStreak: 0, totalActiveSec: 0, avgEfficiency: 0, activeDays: 0, bestDay: null, weekOverWeek: 0,
    });
  });

  it('compares this week from Monday with the seven days before', () => {
    // Monday 9 March is this week's first day; 2 to 8 March is last week.
    const days = [entry('2026-03-01', 99999), entry('2026-03-02', 1800), entry('2026-03-08', 1800), entry('2026-03-09', 1800), entry('2026-03-11', 3600)];
    expect(summarize(days, NOW).weekOverWeek).toBe(50);
    expect(summarize([entry('2026-03-10', 1800)], NOW).weekOverWeek).toBe(0);
  });

  it('averages the plain productivity of the day entries', () => {
    const days = [{ ...entry(ago(1), 100), productivity: 0.7 }, { ...entry(ago(0), 5000), productivity: 0.35 }];
    expect(summarize(days, NOW).avgEfficiency).toBeCloseTo(0.525);
  });
});

describe('calendar grid', () => {
  it('lays 365 dates into Sunday-to-Saturday columns with month labels', () => {
    const { columns, monthLabels } = calendarGrid(NOW);
    // 12 March 2025 is a Wednesday: three empty places on top of the first column.
    expect(columns[0].slice(0, 4)).toEqual([null, null, null, '2025-03-12']);
    expect(columns.flat().filter(Boolean)).toHaveLength(365);
    expect(columns.slice(0, -1).every((c) => c.length === 7)).toBe(true);
    expect(columns.at(-1)!.at(-1)).toBe('2026-03-11');
    expect(monthLabels[0]).toEqual(new Date(2025, 2, 12));
    // The column of 30 March to 5 April is labelled by its first date's month (March), so April starts a column later.
    const labelled = monthLabels.filter(Boolean).map((d) => d!.getMonth());
    expect(labelled).toEqual([2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2]);
  });

  it.each([
    // width, columns -> size, gap, radius
    [1200, 53, 18, 4, 5],
    [2400, 53, 32, 4, 5], // capped at 32
    [32 + 53 * 14 + 52 * 4, 53, 14, 4, 4],
    [32 + 53 * 13 + 52 * 4, 53, 13, 3, 3],
    [32 + 53 * 10 + 52 * 3, 53, 10, 2, 3],
    [300, 53, 8, 2, 2], // never below 8
    [500, 0, 16, 4, 4],
  ])('cell layout for width %i and %i columns', (width, columns, size, gap, radius) => {
    expect(cellLayout(width, columns)).toEqual({ size, gap, radius });
  });

  it('assigns colour levels by the share of the greatest value', () => {
    const days = [entry(ago(2), 0, 100), entry(ago(1), 0, 24), entry(ago(0), 0, 25)];
    const m = maxValue(days);
    expect(days.map((d) => colorLevel(d.value, m))).toEqual([4, 1, 2]);
    expect([colorLevel(0, 1), colorLevel(49, 100), colorLevel(50, 100), colorLevel(75, 100)]).toEqual([0, 2, 3, 4]);
    expect(maxValue([entry(ago(0), 0, 0)])).toBe(1);
  });
});

describe('hourly grid', () => {
  it('puts each day in the row of its own date, whatever days are missing', () => {
    const rows = hourlyRowDates(NOW);
    expect(rows).toEqual(['2026-03-05', '2026-03-06', '2026-03-07', '2026-03-08', '2026-03-09', '2026-03-10', '2026-03-11']);
    const list = [
      day('2026-02-20', [[8, 600, 0.7]]), // older than the grid: not drawn
      day('2026-03-06', [[9, 1800, 0.7]]),
      day('2026-03-10', [[23, 30, 0], [10, 3600, 0.35]]),
    ];
    expect(hourlyCells(list, rows, 'active')).toEqual([[9, 1, 30], [23, 5, 1], [10, 5, 60]]);
    expect(hourlyCells(list, rows, 'productivity')).toEqual([[9, 1, 70], [23, 5, 0], [10, 5, 35]]);
  });

  it('scales to the greatest cell, at least 1, and to 60 without cells', () => {
    expect(hourlyScaleMax([])).toBe(60);
    expect(hourlyScaleMax([[0, 0, 0]])).toBe(1);
    expect(hourlyScaleMax([[0, 0, 12], [1, 0, 45]])).toBe(45);
  });
});
