// What the notification checks read beyond the records of the views that own
// their commands (achievements, check-in, profile, goals).

export type AchievementRarity = 'common' | 'rare' | 'epic' | 'legendary';

/** The figures of a weekly report that the Monday summary reads. */
export interface WeeklyReportTotals {
  weekStart: string;
  weekEnd: string;
  totalActiveSec: number;
  productivityScore: number;
}
