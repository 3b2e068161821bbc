import { describe, expect, it } from 'vitest';
import { entry } from '@/achievements/testFixtures';
import { chooseFeatured, levelProgress, pointLogDescription, privilegesText, rarestAchievement, readFeatured } from './logic';
import type { LevelInfo } from './types';

const INFOS: LevelInfo[] = [
  { level: 1, name: '新手', minPoints: 0, privileges: [] },
  { level: 2, name: '入门者', minPoints: 100, privileges: ['解锁自定义头像'] },
  { level: 3, name: '学徒', minPoints: 300, privileges: ['解锁基础主题'] },
  { level: 10, name: '神话', minPoints: 5500, privileges: [] },
];

describe('levelProgress', () => {
  it('measures the way from the current level to the next', () => {
    expect(levelProgress(2, 200, INFOS).percent).toBe(50);
    expect(levelProgress(1, 0, INFOS).next?.level).toBe(2);
  });
  it('is full with no next level', () => {
    expect(levelProgress(10, 8000, INFOS)).toMatchObject({ next: undefined, percent: 100 });
  });
});

describe('rarestAchievement', () => {
  it('keeps the first of the highest rank and ignores locked entries', () => {
    const list = [
      entry({ achievementId: 'a', unlocked: true, rarity: 'rare' }),
      entry({ achievementId: 'b', unlocked: false, rarity: 'legendary' }),
      entry({ achievementId: 'c', unlocked: true, rarity: 'epic' }),
      entry({ achievementId: 'd', unlocked: true, rarity: 'epic' }),
      entry({ achievementId: 'e', unlocked: true, rarity: 'mythic' }),
    ];
    expect(rarestAchievement(list)?.achievementId).toBe('c');
    expect(rarestAchievement(list.filter((a) => !a.unlocked))).toBeNull();
  });
});

describe('chooseFeatured', () => {
  it.each([
    [['A'], 2, 'B', ['A', 'B']],
    [['A', 'B'], 1, 'A', ['B', 'A']],
    [[], 2, 'A', ['A']],
    [['A', 'B', 'C'], 0, 'D', ['D', 'B', 'C']],
  ])('%j, slot %i <- %s gives %j', (list, slot, id, want) => {
    expect(chooseFeatured(list, slot, id)).toEqual(want);
  });

  it('reads a damaged stored list as empty', () => {
    const store = (v: string | null) => ({ getItem: () => v });
    expect(readFeatured(store('["A","B"]'))).toEqual(['A', 'B']);
    expect(readFeatured(store('{oops'))).toEqual([]);
    expect(readFeatured(store('{"a":1}'))).toEqual([]);
    expect(readFeatured(store(null))).toEqual([]);
  });
});

describe('texts', () => {
  it.each([
    ['7-Day Streak Milestone', 'zh-CN', '连续7天里程碑奖励'],
    ['连续30天里程碑奖励', 'en-US', '30-Day Streak Milestone'],
    ['Daily Quest Bonus', 'zh-CN', '每日任务全部完成奖励'],
    ['每日任务全部完成 bonus', 'en-US', 'Daily Quest Bonus'],
    ['Perfect Check-in Upgrade', 'zh-CN', '完美打卡升级'],
    ['基础打卡', 'en-US', 'Basic Check-in'],
    ['7-Day Streak Milestone!', 'zh-CN', '7-Day Streak Milestone!'],
    ['Shared a report', 'zh-CN', 'Shared a report'],
  ])('%s in %s reads %s', (stored, lang, want) => {
    expect(pointLogDescription(stored, lang)).toBe(want);
  });

  it('joins privileges by the language', () => {
    const t = (k: string) => ({ 'profile.privileges.customAvatar': 'Custom avatar', 'profile.privileges.basicThemes': 'Basic themes' })[k] ?? k;
    expect(privilegesText(['解锁自定义头像', '解锁基础主题'], t, 'en-US')).toBe('Custom avatar, Basic themes');
    expect(privilegesText(['解锁自定义头像', '未知特权'], (k) => (k === 'profile.privileges.customAvatar' ? '解锁自定义头像' : k), 'zh-CN')).toBe('解锁自定义头像、未知特权');
  });
});
