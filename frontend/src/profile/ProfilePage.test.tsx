import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import i18n from '@/i18n';
import { entry } from '@/achievements/testFixtures';
import type { CheckInResult } from '@/checkin/types';
import { failingUntilRecovered, installFakeShell } from '@/test/fakeShell';
import { ProfilePage } from './ProfilePage';
import { FEATURED_BADGES_KEY } from './logic';
import type { GamificationStats, LevelInfo, PointLog } from './types';

let shell: ReturnType<typeof installFakeShell> | null = null;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  window.localStorage.clear();
});
afterEach(() => {
  shell?.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const LEVEL_INFOS: LevelInfo[] = [
  { level: 1, name: '新手', minPoints: 0, privileges: [] },
  { level: 2, name: '入门者', minPoints: 100, privileges: ['解锁自定义头像'] },
  { level: 3, name: '学徒', minPoints: 300, privileges: ['解锁基础主题'] },
  { level: 9, name: '传说', minPoints: 4000, privileges: ['解锁所有主题'] },
  { level: 10, name: '神话', minPoints: 5500, privileges: [] },
];

function stats(currentLevel: number, totalPoints: number): GamificationStats {
  return {
    level: { totalPoints, currentLevel, pointsToNext: 300 - totalPoints, updatedAt: '2026-03-01T00:00:00Z' },
    checkInStats: {
      currentStreak: 7, longestStreak: 12, totalCheckIns: 30, todayCheckedIn: true, recentCheckIns: [], protectionShields: 1,
      nextMilestone: { days: 14, reward: 100, daysRemaining: 7 },
    },
    recentAchievements: [],
    goalsToday: [],
  };
}

const LOGS: PointLog[] = [
  { logId: '1', source: 'streak_bonus', points: 50, description: '7-Day Streak Milestone', createdAt: '2026-03-01T00:00:00Z' },
  { logId: '2', source: 'check_in', points: 57, description: null, createdAt: '2026-03-01T00:00:00Z' },
];

const ACHIEVEMENTS = [
  entry({ achievementId: 'ach_first_day', unlocked: true, rarity: 'common' }),
  entry({ achievementId: 'ach_focus_1h', unlocked: true, rarity: 'rare' }),
  entry({ achievementId: 'ach_1000h', rarity: 'legendary' }),
];

function shellWith(over: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  return installFakeShell({
    process_daily_check_in: (): CheckInResult => ({ status: 'success', checkIn: null, pointsEarned: 57, milestoneReward: 50, newStreak: 7, shieldEarned: true }),
    send_notification: () => null,
    get_gamification_stats: () => stats(2, 200),
    get_level_infos: () => LEVEL_INFOS,
    get_recent_point_logs: () => LOGS,
    get_total_focus_seconds: () => 3660,
    get_usage_days: () => 42,
    get_protection_shields: () => null,
    get_achievements_with_status: () => ACHIEVEMENTS,
    get_month_check_ins: () => [],
    get_shield_usage: () => [],
    ...over,
  });
}

const text = (id: string) => screen.getByTestId(id).textContent;

describe('ProfilePage', () => {
  it('checks the day in, notifies once and shows the figures', async () => {
    shell = shellWith();
    render(<ProfilePage />);
    await act(async () => {});
    const cmds = shell.calls.map((c) => c.cmd);
    expect(cmds.slice(0, 2)).toEqual(['process_daily_check_in', 'send_notification']);
    expect(shell.calls[1].args).toEqual({ title: '✅ Check-in Complete!', body: "You're on a 7-day streak. Keep going!" });
    expect(shell.calls.find((c) => c.cmd === 'get_recent_point_logs')?.args).toEqual({ limit: 10 });
    expect(text('level-name')).toBe('Beginner');
    expect(text('privileges')).toBe('Unlocked: Custom avatar');
    expect(screen.getByTestId('next-level').textContent).toContain('100 points');
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('50');
    expect(text('stat-focus')).toBe('1h 1m');
    expect(text('stat-shields')).toBe('0/2');
    expect(text('stat-achievements')).toBe('2/3');
    expect(text('stat-rarest')).toBe('Focus StarterRare');
    expect(text('milestone-banner')).toContain('14-day milestone in 7 days');
    expect(text('total-checkins')).toBe('30 days');
    const logs = within(screen.getByTestId('points-log')).getAllByRole('listitem').map((li) => li.textContent);
    expect(logs).toEqual(['7-Day Streak Milestone+50', 'check_in+57']);
    expect(screen.getByTestId('level-2').className).toContain('border-amber-500/60');
    expect(screen.getByTestId('level-3').className).toContain('opacity-50');
  });

  // A log recorded without a description comes back from the account with an empty one.
  it.each([
    ['no description', null],
    ['an empty one', ''],
    ['a blank one', ' \t '],
  ])('shows a ledger entry with %s by its source', async (_, description) => {
    shell = shellWith({
      get_recent_point_logs: (): PointLog[] => [{ logId: 'x', source: 'share', points: 5, description, createdAt: '2026-03-01T00:00:00Z' }],
    });
    render(<ProfilePage />);
    await act(async () => {});
    expect(within(screen.getByTestId('points-log')).getByRole('listitem').textContent).toBe('share+5');
  });

  it('drops the progress and privileges at level 10 and keeps going when the check-in fails', async () => {
    shell = shellWith({
      process_daily_check_in: () => {
        throw 'boom';
      },
      get_gamification_stats: () => stats(10, 8000),
    });
    render(<ProfilePage />);
    await act(async () => {});
    expect(shell.calls.some((c) => c.cmd === 'send_notification')).toBe(false);
    expect(text('level-name')).toBe('Mythic');
    expect(screen.queryByTestId('next-level')).toBeNull();
    expect(screen.queryByTestId('privileges')).toBeNull();
  });

  it('shows a failed read as an error instead of spinning on, and loads again on retry', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const usageDays = failingUntilRecovered('db locked', () => 42);
    shell = shellWith({ get_usage_days: usageDays });
    render(<ProfilePage />);
    await act(async () => {});
    expect(error).toHaveBeenCalledWith('加载个人中心数据失败:', 'db locked');
    expect(screen.queryByTestId('profile-loading')).toBeNull();
    expect(screen.getByTestId('profile-load-error').textContent).toBe('Could not load this data.Retry');
    usageDays.recover();
    fireEvent.click(screen.getByTestId('profile-load-error-retry'));
    await act(async () => {});
    expect(screen.queryByTestId('profile-load-error')).toBeNull();
    expect(screen.getByTestId('level-card')).toBeTruthy();
  });

  it('sends one check-in for overlapping page openings and ticks', async () => {
    let finish!: (r: CheckInResult) => void;
    shell = shellWith({ process_daily_check_in: () => new Promise<CheckInResult>((r) => (finish = r)) });
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const first = render(<ProfilePage />);
    await act(async () => {});
    first.unmount();
    render(<ProfilePage />);
    await act(async () => {});
    await act(async () => vi.advanceTimersByTime(300_000));
    expect(shell.calls.filter((c) => c.cmd === 'process_daily_check_in')).toHaveLength(1);
    await act(async () => finish({ status: 'success', checkIn: null, pointsEarned: 5, milestoneReward: null, newStreak: 1, shieldEarned: false }));
    const notes = shell.calls.filter((c) => c.cmd === 'send_notification');
    expect(notes.map((c) => c.args.body)).toEqual(["Today's check-in is done. Keep it up!"]);
    await act(async () => vi.advanceTimersByTime(300_000));
    expect(shell.calls.filter((c) => c.cmd === 'process_daily_check_in')).toHaveLength(2);
    await act(async () => finish({ status: 'already_checked_in', checkIn: null, pointsEarned: null, milestoneReward: null, newStreak: null, shieldEarned: null }));
  });

  it('chooses, moves and removes featured badges and stores the list', async () => {
    window.localStorage.setItem(FEATURED_BADGES_KEY, '["ach_first_day"]');
    shell = shellWith();
    render(<ProfilePage />);
    await act(async () => {});
    expect(screen.getByTestId('featured-slot-0').dataset.badgeId).toBe('ach_first_day');
    fireEvent.click(screen.getByTestId('featured-slot-2'));
    const dialog = screen.getByTestId('badge-dialog');
    expect(within(dialog).queryByTestId('choose-badge-ach_1000h')).toBeNull();
    fireEvent.click(within(dialog).getByTestId('choose-badge-ach_focus_1h'));
    expect(JSON.parse(window.localStorage.getItem(FEATURED_BADGES_KEY)!)).toEqual(['ach_first_day', 'ach_focus_1h']);
    expect(screen.getByTestId('featured-slot-1').dataset.badgeId).toBe('ach_focus_1h');
    fireEvent.click(screen.getByTestId('featured-slot-1'));
    fireEvent.click(screen.getByTestId('choose-badge-ach_first_day'));
    expect(JSON.parse(window.localStorage.getItem(FEATURED_BADGES_KEY)!)).toEqual(['ach_focus_1h', 'ach_first_day']);
    fireEvent.click(screen.getByTestId('featured-remove-0'));
    expect(screen.queryByTestId('badge-dialog')).toBeNull();
    expect(JSON.parse(window.localStorage.getItem(FEATURED_BADGES_KEY)!)).toEqual(['ach_first_day']);
  });
});
