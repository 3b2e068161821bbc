import { beforeAll, describe, expect, it, vi } from 'vitest';
import i18n from '@/i18n';
import type { GoalWithProgress } from '@/goals/types';
import { createNotificationChecks, isoWeekLabel, type CheckDeps } from './notificationChecks';
import type { Achievement, AchievementWithStatus } from '@/achievements/types';

beforeAll(async () => {
  await i18n.changeLanguage('en-US');
});

const achievement = (id: string, rarity = 'common', extra: Partial<AchievementWithStatus> = {}): AchievementWithStatus => ({
  achievementId: id, name: `Name ${id}`, description: `Desc ${id}`, icon: '🏆', category: 'beginner', conditionType: 'cumulative',
  conditionMetric: 'm', conditionValue: 1, points: 10, rarity, hidden: false, startDate: null, endDate: null,
  unlocked: false, unlockedAt: null, progress: 0, ...extra,
});

const goal = (id: string, targetValue: number, currentValue: number, isLimit = false): GoalWithProgress => ({
  goalId: id, goalType: isLimit ? 'category_limit' : 'daily_focus', name: `Goal ${id}`, targetValue, targetUnit: 'seconds',
  categoryId: null, isLimit, enabled: true, createdAt: '', updatedAt: '',
  progress: {
    goalId: id, date: '', currentValue, targetValue,
    completed: isLimit ? currentValue <= targetValue : currentValue >= targetValue, completedAt: null,
  },
});

/** A scripted native side, a settable clock and a record of what was announced. */
function world(start: Date) {
  const state = {
    now: start,
    unlocks: [] as Achievement[],
    goals: [] as GoalWithProgress[],
    stats: { currentStreak: 0, todayCheckedIn: true },
    statuses: [] as AchievementWithStatus[],
    report: { weekStart: '', weekEnd: '', totalActiveSec: 0, productivityScore: 0 },
    failing: new Set<string>(),
    desktop: true,
    restore: { running: false, ended: 0 },
    // Runs when the evaluation is asked for, before it answers.
    duringEvaluation: null as (() => void) | null,
  };
  const sent: string[] = [];
  const events: [string, string][] = [];
  const asked: { cmd: string; args?: Record<string, unknown> }[] = [];
  const store = new Map<string, string>();
  const pending: (() => void)[] = [];
  const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
    asked.push({ cmd, args });
    if (state.failing.has(cmd)) throw `${cmd} failed`;
    switch (cmd) {
      case 'check_and_notify_achievements': {
        state.duringEvaluation?.();
        const out = state.unlocks;
        state.unlocks = [];
        return out;
      }
      case 'get_goals_with_progress': return state.goals;
      case 'get_check_in_stats': return state.stats;
      case 'get_achievements_with_status': return state.statuses;
      case 'get_weekly_report': return state.report;
      case 'send_notification': sent.push(`${args!.title} | ${args!.body}`); return null;
      default: throw `unexpected ${cmd}`;
    }
  }) as unknown as CheckDeps['invoke'];
  const checks = createNotificationChecks({
    invoke,
    isDesktop: () => state.desktop,
    now: () => state.now,
    t: (key, options) => i18n.t(key, options ?? {}) as string,
    storage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => void store.set(k, v) },
    emit: (event, detail) => events.push([event, (detail as Achievement).achievementId]),
    setTimeout: (fn) => pending.push(fn),
    clearTimeout: () => {},
    restores: () => ({ ...state.restore }),
  });
  return { state, sent, events, asked, store, pending, checks };
}

describe('notification checks', () => {
  it('primes on the first pass, then announces new unlocks and completions once', async () => {
    const w = world(new Date(2026, 2, 4, 10, 0));
    w.state.unlocks = [achievement('while_closed')];
    w.state.goals = [goal('before', 3600, 4000)];
    await w.checks.pass();
    expect([w.sent, w.events]).toEqual([[], []]);

    w.state.unlocks = [achievement('a', 'common'), achievement('b', 'epic')];
    w.state.goals = [goal('before', 3600, 4000), goal('after', 1800, 1800)];
    await w.checks.pass();
    await w.checks.pass();
    expect(w.sent).toEqual([
      '🏆 Achievement Unlocked! | Name a - Desc a',
      '🏆 Achievement Unlocked! | Name b - Desc b',
      "🎯 Goal Completed! | Congratulations! You've completed the goal: Goal after",
    ]);
    expect(w.events).toEqual([['achievement-unlocked', 'a'], ['achievement-unlocked', 'b']]);
    // The celebration of the epic unlock follows 600 ms later.
    expect(w.pending).toHaveLength(1);
    w.pending[0]();
    expect(w.events.at(-1)).toEqual(['achievement-celebration', 'b']);
    expect(w.asked.find((c) => c.cmd === 'get_goals_with_progress')!.args).toEqual({ date: '2026-03-04' });

    // After midnight the first evaluation settles the day before: its unlocks
    // are announced, while the new day's goals only prime.
    w.state.now = new Date(2026, 2, 5, 0, 0, 30);
    w.state.unlocks = [achievement('settled_yesterday')];
    w.state.goals = [goal('new_day', 1800, 1800)];
    await w.checks.pass();
    expect(w.sent.slice(3)).toEqual(['🏆 Achievement Unlocked! | Name settled_yesterday - Desc settled_yesterday']);
  });

  it('evaluates nothing while a restore runs, and announces nothing the restore brought', async () => {
    const w = world(new Date(2026, 2, 4, 19, 0));
    await w.checks.pass();
    w.state.restore.running = true;
    const asked = w.asked.length;
    await w.checks.pass();
    expect(w.asked.length).toBe(asked);

    // After it: the account's unlocks and its goal done today are marked, not announced.
    w.state.restore = { running: false, ended: 1 };
    w.state.unlocks = [achievement('ach_100_days', 'epic'), achievement('ach_usage_365', 'legendary')];
    w.state.goals = [goal('restored', 3600, 4000)];
    await w.checks.pass();
    expect([w.sent, w.events, w.pending]).toEqual([[], [], []]);
    expect(w.asked.map((a) => a.cmd)).toContain('check_and_notify_achievements');

    // What is unlocked from then on is announced.
    w.state.unlocks = [achievement('new_one', 'epic')];
    await w.checks.pass();
    expect(w.events).toEqual([['achievement-unlocked', 'new_one']]);
    expect(w.sent).toEqual(['🏆 Achievement Unlocked! | Name new_one - Desc new_one']);
  });

  it('drops the unlocks of an evaluation that a restore overtook', async () => {
    const w = world(new Date(2026, 2, 4, 10, 0));
    await w.checks.pass();
    w.state.unlocks = [achievement('ach_100_days', 'epic')];
    w.state.duringEvaluation = () => void (w.state.restore.running = true);
    await w.checks.pass();
    w.state.duringEvaluation = () => void (w.state.restore = { running: false, ended: 1 });
    w.state.restore.running = false;
    w.state.unlocks = [achievement('ach_usage_365', 'legendary')];
    await w.checks.pass();
    expect([w.sent, w.events]).toEqual([[], []]);
  });

  it('warns once per goal and day when a limit goal goes over its target', async () => {
    const w = world(new Date(2026, 2, 4, 10, 0));
    w.state.goals = [goal('over', 3600, 3601, true), goal('at', 3600, 3600, true), goal('plain', 3600, 9000)];
    await w.checks.pass();
    await w.checks.pass();
    await w.checks.pass();
    expect(w.sent.filter((s) => s.startsWith('⏰'))).toEqual([
      '⏰ Goal Limit Exceeded | "Goal over" has exceeded today\'s time limit. Time for a break!',
    ]);
    expect(w.store.get('goal_overtime_notified_over_2026-03-04')).toBe('1');
  });

  it('reminds of the check-in from 18:00 and notices a streak milestone once per day', async () => {
    const w = world(new Date(2026, 2, 4, 17, 59));
    w.state.stats = { currentStreak: 7, todayCheckedIn: false };
    await w.checks.pass();
    await w.checks.pass();
    expect(w.sent).toEqual(["🔥 Streak Milestone! | Amazing! You've checked in for 7 days in a row!"]);
    w.state.now = new Date(2026, 2, 4, 18, 0);
    await w.checks.pass();
    await w.checks.pass();
    expect(w.sent.slice(1)).toEqual(["📅 Check-in Reminder | You haven't checked in today. Keep your streak going!"]);
    // The next day primes again, then announces anew.
    w.state.now = new Date(2026, 2, 5, 19, 0);
    w.state.stats = { currentStreak: 7, todayCheckedIn: false };
    await w.checks.pass();
    expect(w.sent).toHaveLength(2);
    await w.checks.pass();
    expect(w.sent).toHaveLength(4);
  });

  it('nudges achievements between 80 and 99 % once', async () => {
    const w = world(new Date(2026, 2, 4, 10, 0));
    w.state.statuses = [
      achievement('p79', 'common', { progress: 79 }),
      achievement('p80', 'common', { progress: 80 }),
      achievement('p99', 'common', { progress: 99 }),
      achievement('done', 'common', { progress: 100, unlocked: true }),
    ];
    await w.checks.pass();
    await w.checks.pass();
    await w.checks.pass();
    expect(w.sent).toEqual([
      'Almost There! | You\'re 80% of the way to "Name p80"! Keep it up!',
      'Almost There! | You\'re 99% of the way to "Name p99"! Keep it up!',
    ]);
    expect(w.events).toEqual([['achievement-nudge', 'p80'], ['achievement-nudge', 'p99']]);
  });

  it('sends the weekly summary once per ISO week, in this week and again in a later one', async () => {
    expect([isoWeekLabel(new Date(2026, 1, 2)), isoWeekLabel(new Date(2026, 0, 5)), isoWeekLabel(new Date(2027, 0, 1))]).toEqual([
      '2026-W06', '2026-W02', '2026-W53',
    ]);
    const w = world(new Date(2026, 1, 2, 9, 0));
    w.state.report = { weekStart: '2026-01-26', weekEnd: '2026-02-01', totalActiveSec: 130_000, productivityScore: 0.724 };
    await w.checks.pass();
    await w.checks.pass();
    await w.checks.pass();
    expect(w.sent).toEqual(['📊 Last Week\'s Summary | Last week you worked 36.1 hours with an efficiency score of 72%']);
    expect(w.asked.filter((c) => c.cmd === 'get_weekly_report').map((c) => c.args)).toEqual([{ weekStart: '2026-01-26' }]);
    expect(w.store.get('weekly_summary_notified_2026-W06')).toBe('1');
    // The window stays open over the week; the next Monday gets its own summary.
    w.state.now = new Date(2026, 1, 9, 9, 0);
    await w.checks.pass();
    await w.checks.pass();
    expect(w.sent).toHaveLength(2);
    expect(w.store.get('weekly_summary_notified_2026-W07')).toBe('1');
    // A summary already recorded under the storage key is not sent again by a new window.
    const again = world(new Date(2026, 1, 9, 12, 0));
    again.store.set('weekly_summary_notified_2026-W07', '1');
    await again.checks.pass();
    await again.checks.pass();
    expect(again.sent).toEqual([]);
  });

  it('lets a failing step end alone, skips overlapping passes and does nothing outside the shell', async () => {
    const w = world(new Date(2026, 2, 4, 10, 0));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    w.state.failing.add('check_and_notify_achievements');
    await w.checks.pass();
    expect(w.checks.memory.primed).toBe(true);
    w.state.goals = [goal('g', 60, 60)];
    await Promise.all([w.checks.pass(), w.checks.pass()]);
    expect(w.sent).toHaveLength(1);
    // A failed notification stays remembered as sent.
    w.state.failing.add('send_notification');
    w.state.goals = [goal('g', 60, 60), goal('h', 60, 60)];
    await w.checks.pass();
    await w.checks.pass();
    expect(w.asked.filter((c) => c.cmd === 'send_notification')).toHaveLength(2);
    vi.restoreAllMocks();

    const outside = world(new Date(2026, 2, 4, 10, 0));
    outside.state.desktop = false;
    await outside.checks.pass();
    expect(outside.asked).toEqual([]);
  });

  it('writes a run of failed notifications to the console once, with the native text as it is', async () => {
    const w = world(new Date(2026, 2, 4, 10, 0));
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    await w.checks.pass();
    w.state.goals = [goal('shown', 60, 60)];
    await w.checks.pass();
    w.state.failing.add('send_notification');
    w.state.goals.push(goal('a', 60, 60), goal('b', 60, 60), goal('c', 60, 60));
    await w.checks.pass();
    w.state.goals.push(goal('d', 60, 60));
    await w.checks.pass();
    expect(w.asked.filter((c) => c.cmd === 'send_notification')).toHaveLength(5);
    expect(logged.mock.calls).toEqual([['send_notification failed']]);
    // Once one goes through, the next failure is written again.
    w.state.failing.delete('send_notification');
    w.state.goals.push(goal('e', 60, 60));
    await w.checks.pass();
    w.state.failing.add('send_notification');
    w.state.goals.push(goal('f', 60, 60));
    await w.checks.pass();
    expect(logged).toHaveBeenCalledTimes(2);
    vi.restoreAllMocks();
  });
});
