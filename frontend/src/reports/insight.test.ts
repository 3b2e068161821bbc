import { describe, expect, it } from 'vitest';
import { insightRequest } from './insight';
import type { WeeklyReport } from './types';

const report = (totalActiveSec: number): WeeklyReport => ({
  weekStart: '2026-03-09', weekEnd: '2026-03-15', totalActiveSec, totalFocusSec: 5400, avgDailyActiveSec: 0, avgDailyFocusSec: 0,
  productivityScore: 0.5, dailyBreakdown: [], topApps: [], goalsCompleted: 0, achievementsUnlocked: 0, streakDays: 0,
  categoryBreakdown: ['cat_dev', 'cat_docs', 'cat_design', 'cat_other'].map((id, i) => ({
    categoryId: id, name: id.toUpperCase(), color: '#fff', totalSeconds: 3600 * (4 - i), percentage: 0,
  })),
});

describe('insight request', () => {
  it('asks nothing below three hours of activity', () => {
    expect(insightRequest(report(3 * 3600 - 60), new Date(2026, 2, 9), (c) => c.name)).toBeNull();
  });

  it('sends unrounded hours and the first three categories by display name', () => {
    const body = insightRequest(report(3 * 3600), new Date(2026, 2, 9), (c) => `name:${c.categoryId}`);
    expect(body).toEqual({
      week: '2026-W02',
      totalFocusHours: 1.5,
      totalActiveHours: 3,
      topCategories: [
        { name: 'name:cat_dev', hours: 4 },
        { name: 'name:cat_docs', hours: 3 },
        { name: 'name:cat_design', hours: 2 },
      ],
    });
  });
});
