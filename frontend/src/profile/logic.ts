import type { AchievementWithStatus } from '@/achievements/types';
import type { LevelInfo, PointLog } from './types';

export const FEATURED_BADGES_KEY = 'dayweaver_featured_badges';
export const FEATURED_SLOTS = 3;

/** The current and next level of a total, and how far the total has come between them. */
export function levelProgress(currentLevel: number, totalPoints: number, infos: readonly LevelInfo[]) {
  const current = infos.find((l) => l.level === currentLevel);
  const next = infos.find((l) => l.level === currentLevel + 1);
  if (!next) return { current, next, percent: 100 };
  const floor = current?.minPoints ?? 0;
  const span = next.minPoints - floor;
  return { current, next, percent: span > 0 ? ((totalPoints - floor) / span) * 100 : 100 };
}

const RARITY_RANK: Record<string, number> = { legendary: 4, epic: 3, rare: 2, common: 1 };

/** The first unlocked entry of the highest rarity; a later one wins only with a strictly higher rank. */
export function rarestAchievement(list: readonly AchievementWithStatus[]): AchievementWithStatus | null {
  let best: AchievementWithStatus | null = null;
  for (const a of list) {
    if (!a.unlocked) continue;
    if (!best || (RARITY_RANK[a.rarity] ?? 0) > (RARITY_RANK[best.rarity] ?? 0)) best = a;
  }
  return best;
}

/** Puts an achievement into a slot; it leaves its old place, and empty places before it close up. */
export function chooseFeatured(list: readonly string[], slot: number, id: string): string[] {
  const next = list.filter((x) => x !== id);
  while (next.length <= slot) next.push('');
  next[slot] = id;
  return next.filter(Boolean);
}

export function readFeatured(storage: Pick<Storage, 'getItem'>): string[] {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(FEATURED_BADGES_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter((x): x is string => typeof x === 'string' && x !== '') : [];
  } catch {
    return [];
  }
}

export const LEVEL_PRIVILEGE_KEYS: Readonly<Record<string, string>> = {
  解锁自定义头像: 'profile.privileges.customAvatar',
  解锁基础主题: 'profile.privileges.basicThemes',
  解锁统计徽章展示: 'profile.privileges.statsBadgeShowcase',
  解锁高级主题: 'profile.privileges.advancedThemes',
  解锁自定义提醒音: 'profile.privileges.customReminderSounds',
  解锁排行榜匿名显示: 'profile.privileges.anonymousLeaderboard',
  解锁专属头像框: 'profile.privileges.exclusiveAvatarFrame',
  解锁所有主题: 'profile.privileges.allThemes',
};

export function privilegesText(privileges: readonly string[], t: (key: string) => string, language: string | undefined): string {
  const texts = privileges.map((p) => (LEVEL_PRIVILEGE_KEYS[p] ? t(LEVEL_PRIVILEGE_KEYS[p]) : p));
  return texts.join(language === 'en-US' ? ', ' : '、');
}

const DESCRIPTION_PAIRS: readonly [string, string][] = [
  ['基础打卡', 'Basic Check-in'],
  ['标准打卡', 'Standard Check-in'],
  ['优质打卡', 'Quality Check-in'],
  ['完美打卡', 'Perfect Check-in'],
  ['基础打卡升级', 'Basic Check-in Upgrade'],
  ['标准打卡升级', 'Standard Check-in Upgrade'],
  ['优质打卡升级', 'Quality Check-in Upgrade'],
  ['完美打卡升级', 'Perfect Check-in Upgrade'],
];

/** Ledger descriptions in either language, keyed by every stored form. */
export const POINT_LOG_DESCRIPTIONS: Readonly<Record<string, { zh: string; en: string }>> = Object.fromEntries([
  ...DESCRIPTION_PAIRS.flatMap(([zh, en]) => [[zh, { zh, en }], [en, { zh, en }]]),
  ['每日任务全部完成 bonus', { zh: '每日任务全部完成奖励', en: 'Daily Quest Bonus' }],
  ['Daily Quest Bonus', { zh: '每日任务全部完成奖励', en: 'Daily Quest Bonus' }],
]);

/**
 * The ledger line of an entry: its description, or its source when it has
 * none. An empty or blank description counts as none: a log recorded without
 * one comes back from the account with an empty text.
 */
export function pointLogText(log: Pick<PointLog, 'description' | 'source'>, language: string | undefined): string {
  const description = log.description?.trim() ? log.description : log.source;
  return pointLogDescription(description, language);
}

export function pointLogDescription(description: string, language: string | undefined): string {
  const lang = language?.startsWith('zh') ? 'zh' : 'en';
  const known = POINT_LOG_DESCRIPTIONS[description];
  if (known) return known[lang];
  const days = /^连续(\d+)天里程碑奖励$/.exec(description)?.[1] ?? /^(\d+)-Day Streak Milestone$/.exec(description)?.[1];
  if (days) return lang === 'zh' ? `连续${days}天里程碑奖励` : `${days}-Day Streak Milestone`;
  return description;
}
