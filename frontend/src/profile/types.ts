// Records of the native commands the profile reads, with the JSON keys their writers use.
import type { AchievementWithStatus } from '@/achievements/types';
import type { CheckIn } from '@/checkin/types';

export interface UserLevel {
  totalPoints: number;
  currentLevel: number;
  pointsToNext: number;
  updatedAt: string;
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
  recentCheckIns: CheckIn[];
  protectionShields: number;
  nextMilestone: NextMilestone | null;
}

export interface GamificationStats {
  level: UserLevel;
  checkInStats: CheckInStats;
  recentAchievements: AchievementWithStatus[];
  goalsToday: unknown[];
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
