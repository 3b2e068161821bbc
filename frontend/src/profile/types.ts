// Records of the native commands the profile reads, with the JSON keys their writers use.
import type { AchievementWithStatus } from '@/achievements/types';
import type { CheckInStats } from '@/checkin/types';
import type { GoalWithProgress } from '@/goals/types';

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

export interface LevelInfo {
  level: number;
  name: string;
  minPoints: number;
  privileges: string[];
}

export type PointSource = 'check_in' | 'goal_complete' | 'achievement' | 'streak_bonus' | 'share';

export interface PointLog {
  logId: string;
  source: PointSource;
  points: number;
  description: string | null;
  createdAt: string;
}

export interface ProtectionShields {
  total: number;
  maxHold: number;
  usedDates: string[];
  updatedAt?: string;
}
