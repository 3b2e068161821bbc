import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { DailySummaryStrip, SUMMARY_SHOWN_KEY, summarize } from './DailySummaryStrip';
import type { GamificationStats, PointLog } from '@/profile/types';

const stats = (currentStreak: number, currentLevel: number, pointsToNext: number) =>
  ({
    level: { totalPoints: 0, currentLevel, pointsToNext, updatedAt: '' },
    checkInStats: { currentStreak, longestStreak: 0, totalCheckIns: 0, todayCheckedIn: false, recentCheckIns: [], protectionShields: 0, nextMilestone: null },
    recentAchievements: [],
    goalsToday: [],
  }) as GamificationStats;
const log = (points: number, createdAt: string): PointLog => ({ logId: createdAt, source: 'check_in', points, description: null, createdAt });

let shell: ReturnType<typeof installFakeShell> | null = null;
beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  window.localStorage.clear();
});
afterEach(() => {
  shell?.remove();
  shell = null;
  vi.useRealTimers();
});

describe('daily summary', () => {
  it('counts only today\'s UTC points and names the next level while there is one', () => {
    const logs = [log(20, '2026-03-04T23:59:00Z'), log(15, '2026-03-04T01:00:00Z'), log(100, '2026-03-03T23:00:00Z')];
    expect(summarize(stats(0, 1, 65), logs, '2026-03-04')).toEqual({ streak: 0, points: 35, next: { level: 2, points: 65 } });
    expect(summarize(stats(3, 10, 1500), [], '2026-03-04').next).toEqual({ level: 11, points: 1500 });
    expect(summarize(stats(3, 10, 0), [], '2026-03-04').next).toBeNull();
  });

  it('shows the strip once per day after 1.5 s, for 4 s', async () => {
    vi.useFakeTimers({ now: new Date('2026-03-04T12:00:00Z') });
    shell = installFakeShell({
      get_gamification_stats: () => stats(0, 1, 65),
      get_recent_point_logs: () => [log(35, '2026-03-04T08:00:00Z')],
    });
    const tick = (ms: number) => act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });
    const view = render(<DailySummaryStrip />);
    await tick(1499);
    expect(screen.queryByTestId('daily-summary')).toBeNull();
    await tick(1);
    expect(screen.getByTestId('daily-summary').textContent).toBe('Today +35 pts65 pts to Lv.2');
    expect(screen.queryByTestId('summary-streak')).toBeNull();
    expect(shell.calls.find((c) => c.cmd === 'get_recent_point_logs')!.args).toEqual({ limit: 50 });
    expect(window.localStorage.getItem(SUMMARY_SHOWN_KEY)).toBe('2026-03-04');
    await tick(4000);
    expect(screen.queryByTestId('daily-summary')).toBeNull();
    view.unmount();
    render(<DailySummaryStrip />);
    await tick(6000);
    expect(screen.queryByTestId('daily-summary')).toBeNull();
    expect(shell.calls.filter((c) => c.cmd === 'get_gamification_stats')).toHaveLength(1);
  });

  it('stores nothing when a read fails, so a later opening tries again', async () => {
    vi.useFakeTimers();
    shell = installFakeShell({ get_gamification_stats: () => { throw 'locked'; } });
    render(<DailySummaryStrip />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2000);
    });
    expect(screen.queryByTestId('daily-summary')).toBeNull();
    expect(window.localStorage.getItem(SUMMARY_SHOWN_KEY)).toBeNull();
  });
});
