import type { Achievement, AchievementWithStatus } from './types';

/** An achievement entry for tests, locked and visible unless told otherwise. */
export function entry(over: Partial<AchievementWithStatus> = {}): AchievementWithStatus {
  return {
    achievementId: 'ach_x', name: '名', description: '描述', icon: '🎯', category: 'beginner', conditionType: 'cumulative',
    conditionMetric: 'focus_sec', conditionValue: 1, points: 10, rarity: 'common', hidden: false, startDate: null, endDate: null,
    unlocked: false, unlockedAt: null, progress: 0, ...over,
  };
}

/** A catalogue entry as an unlock announces it, for the notification tests. */
export function achievement(id: string, rarity: string, name = `Name ${id}`): Achievement {
  return {
    achievementId: id, name, description: `Desc ${id}`, icon: '🎖️', category: 'beginner', conditionType: 'cumulative',
    conditionMetric: 'm', conditionValue: 1, points: 50, rarity, hidden: false, startDate: null, endDate: null,
  };
}
