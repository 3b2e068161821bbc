// Records of the native achievement commands, with the JSON keys their writers use.

export type AchievementCategory = 'beginner' | 'intermediate' | 'expert' | 'hidden';

export interface Achievement {
  achievementId: string;
  name: string;
  description: string;
  icon: string;
  category: AchievementCategory;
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
