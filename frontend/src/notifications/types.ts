// What the notification checks read beyond the records of the views that own
// their commands (achievements, check-in, profile, goals).
import type { WeeklyReport } from '@/reports/types';

export type AchievementRarity = 'common' | 'rare' | 'epic' | 'legendary';

/** The figures of a weekly report that the Monday summary reads. */
export type WeeklyReportTotals = Pick<WeeklyReport, 'weekStart' | 'weekEnd' | 'totalActiveSec' | 'productivityScore'>;
