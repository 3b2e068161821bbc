// Records of the native check-in commands, with the JSON keys their writers use.

export type CheckInTier = 'basic' | 'standard' | 'quality' | 'perfect';

export interface CheckIn {
  date: string;
  activeSec: number;
  focusSec: number;
  efficiency: number | null;
  isValid: boolean;
  isMakeup: boolean;
  createdAt: string;
  tier: CheckInTier | null;
  basePoints: number | null;
  bonusMultiplier: number | null;
  totalPoints: number | null;
}

export interface CheckInResult {
  status: 'success' | 'upgraded' | 'already_checked_in' | 'not_qualified';
  checkIn: CheckIn | null;
  pointsEarned: number | null;
  milestoneReward: number | null;
  newStreak: number | null;
  shieldEarned: boolean | null;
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
