import type { AchievementCategory, AchievementWithStatus } from './types';

export const DAY_MS = 86_400_000;

export const RARITY_STYLES: Readonly<Record<string, { labelKey: string; color: string }>> = {
  common: { labelKey: 'achievements.rarityCommon', color: '#4fffcb' },
  rare: { labelKey: 'achievements.rarityRare', color: '#7eb8ff' },
  epic: { labelKey: 'achievements.rarityEpic', color: '#e0aaff' },
  legendary: { labelKey: 'achievements.rarityLegendary', color: '#ffd700' },
};

export const CATEGORY_SECTIONS: readonly { category: AchievementCategory; titleKey: string; descKey: string }[] = [
  { category: 'beginner', titleKey: 'achievements.categoryBeginner', descKey: 'achievements.categoryBeginnerDesc' },
  { category: 'intermediate', titleKey: 'achievements.categoryIntermediate', descKey: 'achievements.categoryIntermediateDesc' },
  { category: 'expert', titleKey: 'achievements.categoryExpert', descKey: 'achievements.categoryExpertDesc' },
  { category: 'hidden', titleKey: 'achievements.categoryHidden', descKey: 'achievements.categoryHiddenDesc' },
];

/** A hidden achievement stays out of sight until it is unlocked. */
export function isVisible(a: AchievementWithStatus): boolean {
  return !a.hidden || a.unlocked;
}

export function achievementCounters(list: readonly AchievementWithStatus[]) {
  const visible = list.filter(isVisible).length;
  const unlocked = list.filter((a) => a.unlocked);
  const points = unlocked.reduce((sum, a) => sum + a.points, 0);
  const completion = visible === 0 ? 0 : Math.round((unlocked.length / visible) * 100);
  return { unlocked: unlocked.length, visible, points, completion };
}

const pad2 = (n: number) => String(n).padStart(2, '0');

export type SeasonStatus = { status: 'active'; daysLeft: number } | { status: 'expired' } | { status: 'none' };

/** Null for an entry without a window; otherwise where today stands in it. */
export function seasonStatus(a: Pick<AchievementWithStatus, 'startDate' | 'endDate' | 'unlocked'>, now: Date): SeasonStatus | null {
  const start = a.startDate;
  const end = a.endDate;
  if (!start || !end) return null;
  const today = `${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`;
  const inSeason = start <= end ? start <= today && today <= end : today >= start || today <= end;
  if (!inSeason) return a.unlocked ? { status: 'none' } : { status: 'expired' };
  const [month, day] = end.split('-').map(Number);
  const year = end < today ? now.getFullYear() + 1 : now.getFullYear();
  const endMidnight = new Date(year, month - 1, day).getTime();
  // "+ 0" turns the -0 of the window's last day into a plain 0.
  return { status: 'active', daysLeft: Math.ceil((endMidnight - now.getTime()) / DAY_MS) + 0 };
}

/** An unlock of the last 24 hours. */
export function isNewUnlock(a: Pick<AchievementWithStatus, 'unlocked' | 'unlockedAt'>, now: Date): boolean {
  if (!a.unlocked || !a.unlockedAt) return false;
  const at = Date.parse(a.unlockedAt);
  return !Number.isNaN(at) && now.getTime() - at < DAY_MS;
}

/** What the page shows under a tab: visible entries of a category, or sections for "all". */
export function entriesOf(list: readonly AchievementWithStatus[], category: AchievementCategory): AchievementWithStatus[] {
  return list.filter((a) => isVisible(a) && a.category === category);
}
