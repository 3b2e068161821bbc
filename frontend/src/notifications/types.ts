import type { GoalWithProgress } from '@/goals/types';

// Records of the native gamification and report commands that the
// notification checks, toasts and daily summary read, with their JSON keys.

export type AchievementRarity = 'common' | 'rare' | 'epic' | 'legendary';

export interface Achievement {
  achievementId: string;
  name: string;
  description: string;
  icon: string;
  category: 'beginner' | 'intermediate' | 'expert' | 'hidden';
  conditionType: string;
  conditionMetric: string;
  conditionValue: number;
  points: number;
  /** One of the four rarities in the catalogue; kept as text since it is stored as such. */
  rarity: string;
  hidden: boolean;
  startDate: string | null;
  endDate: string | null;
}

export interface AchievementWithStatus extends Achievement {
  unlocked: boolean;
  unlockedAt: string | null;
  progress: number;
}

export interface NextMilestone {
  days: number;
  reward: number;
  daysRemaining: number;
}

export interface CheckInStats {
  currentStreak: number;
  longestStreak: number;
  totalCheckIns: number;
  todayCheckedIn: boolean;
  recentCheckIns: unknown[];
  protectionShields: number;
  nextMilestone: NextMilestone | null;
}

export interface UserLevel {
  totalPoints: number;
  currentLevel: number;
  pointsToNext: number;
  updatedAt: string;
}

export interface GamificationStats {
  level: UserLevel;
  checkInStats: CheckInStats;
  recentAchievements: AchievementWithStatus[];
  goalsToday: GoalWithProgress[];
}

export interface PointLog {
  logId: string;
  source: string;
  points: number;
  description: string | null;
  createdAt: string;
}

/** The figures of a weekly report that the Monday summary reads. */
export interface WeeklyReportTotals {
  weekStart: string;
  weekEnd: string;
  totalActiveSec: number;
  productivityScore: number;
}
