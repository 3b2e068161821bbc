import { getISOWeek, getISOWeekYear, subDays } from 'date-fns';
import { localDateText } from '@/lib/utils';
import type { GoalWithProgress } from '@/goals/types';
import type { Achievement, AchievementWithStatus } from '@/achievements/types';
import type { CheckInStats } from '@/checkin/types';
import type { WeeklyReportTotals } from './types';
import { noteNotificationShown, reportNotificationFailure } from './notifyFailure';

export const NOTIFICATION_PASS_MS = 30_000;
export const CELEBRATION_DELAY_MS = 600;
/** Streak lengths that earn a notification. */
export const STREAK_NOTICE_DAYS: readonly number[] = [7, 14, 30, 60, 100];
export const CHECK_IN_REMINDER_HOUR = 18;

export const ACHIEVEMENT_UNLOCKED_EVENT = 'achievement-unlocked';
export const ACHIEVEMENT_CELEBRATION_EVENT = 'achievement-celebration';
export const ACHIEVEMENT_NUDGE_EVENT = 'achievement-nudge';

export const GOAL_OVERTIME_KEY_PREFIX = 'goal_overtime_notified_';
export const WEEKLY_SUMMARY_KEY_PREFIX = 'weekly_summary_notified_';

export function isCelebratedRarity(rarity: string): boolean {
  return rarity === 'epic' || rarity === 'legendary';
}

/** The ISO 8601 week label of a local date, e.g. 2026-W06. */
export function isoWeekLabel(d: Date): string {
  return `${getISOWeekYear(d)}-W${String(getISOWeek(d)).padStart(2, '0')}`;
}

export interface CheckDeps {
  invoke: <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;
  isDesktop: () => boolean;
  now: () => Date;
  t: (key: string, options?: Record<string, unknown>) => string;
  storage: Pick<Storage, 'getItem' | 'setItem'>;
  emit: (event: string, detail: unknown) => void;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (handle: unknown) => void;
  /**
   * The initial restore: whether one runs now, and how many have ended since
   * the front end started. Without it no restore is ever seen.
   */
  restores?: () => { running: boolean; ended: number };
}

/** What the loop remembers between passes; nothing of it outlives the root component. */
export interface CheckMemory {
  primed: boolean;
  /**
   * Set at the end of the first pass and kept across days: unlocks found at a
   * day change belong to time the loop was watching (the native side settles
   * the day before with its first evaluation of the new day), so only the
   * very first pass drops them.
   */
  watching: boolean;
  day: string;
  notifiedGoals: Set<string>;
  reminderSent: boolean;
  notifiedStreaks: Set<number>;
  nudged: Set<string>;
  /** The week label of the last weekly summary sent, so each ISO week gets one. */
  weeklySentFor: string | null;
  /** Restores a pass has seen end. */
  restoresSeen: number;
}

export interface NotificationChecks {
  /** One pass; a pass asked for while another runs is skipped, so nothing is announced twice. */
  pass(): Promise<void>;
  dispose(): void;
  readonly memory: CheckMemory;
}

/**
 * The background checks: each pass looks for new unlocks, completed goals,
 * limit goals over their target, a missing evening check-in, streak
 * milestones, achievements close to completion and, on Mondays, last week's
 * summary, and announces each finding once. The first pass of a day only
 * primes: what was already true before the application was watching is
 * remembered, not announced. Unlocks are dropped only by the first pass
 * after start and the first pass after a restore; no pass runs while a
 * restore does.
 */
export function createNotificationChecks(deps: CheckDeps): NotificationChecks {
  const memory: CheckMemory = {
    primed: false,
    watching: false,
    day: localDateText(deps.now()),
    notifiedGoals: new Set(),
    reminderSent: false,
    notifiedStreaks: new Set(),
    nudged: new Set(),
    weeklySentFor: null,
    restoresSeen: 0,
  };
  const restores = () => deps.restores?.() ?? { running: false, ended: 0 };
  let running = false;
  let disposed = false;
  const timers = new Set<unknown>();
  const { t } = deps;

  const notify = async (title: string, body: string) => {
    if (disposed) return;
    if (!deps.isDesktop()) {
      console.log(`[Notification] ${title}: ${body}`);
      return;
    }
    try {
      await deps.invoke('send_notification', { title, body });
      noteNotificationShown();
    } catch (e) {
      reportNotificationFailure(e);
    }
  };

  const step = async (label: string, body: () => Promise<void>) => {
    if (disposed) return;
    try {
      await body();
    } catch (e) {
      console.error(`[notifications] ${label} failed:`, e);
    }
  };

  const dayChange = () => {
    const today = localDateText(deps.now());
    if (today === memory.day) return;
    memory.day = today;
    memory.notifiedGoals.clear();
    memory.reminderSent = false;
    memory.notifiedStreaks.clear();
    memory.nudged.clear();
    memory.primed = false;
  };

  const achievements = async () => {
    const list = await deps.invoke<Achievement[]>('check_and_notify_achievements');
    // A restore that ran while the evaluation did brought these from the
    // account's history: marked announced, not announced.
    const now = restores();
    if (now.running || now.ended !== memory.restoresSeen) return;
    if (!memory.watching || !Array.isArray(list)) return;
    for (const a of list) {
      await notify(t('notifications.achievementUnlocked'), t('notifications.achievementBody', { name: a.name, description: a.description }));
      if (disposed) return;
      deps.emit(ACHIEVEMENT_UNLOCKED_EVENT, a);
      if (isCelebratedRarity(a.rarity)) {
        const handle = deps.setTimeout(() => {
          timers.delete(handle);
          if (!disposed) deps.emit(ACHIEVEMENT_CELEBRATION_EVENT, a);
        }, CELEBRATION_DELAY_MS);
        timers.add(handle);
      }
    }
  };

  const goalsToday = () => deps.invoke<GoalWithProgress[]>('get_goals_with_progress', { date: memory.day });

  const goalCompletion = async () => {
    const goals = await goalsToday();
    for (const g of goals) {
      if (!g.progress?.completed || memory.notifiedGoals.has(g.goalId)) continue;
      memory.notifiedGoals.add(g.goalId);
      if (memory.primed) await notify(t('notifications.goalCompleted'), t('notifications.goalCompletedBody', { goalName: g.name }));
    }
  };

  const goalOvertime = async () => {
    if (!memory.primed) return;
    const goals = await goalsToday();
    for (const g of goals) {
      if (!g.isLimit || (g.progress?.currentValue ?? 0) <= g.targetValue) continue;
      const key = `${GOAL_OVERTIME_KEY_PREFIX}${g.goalId}_${memory.day}`;
      if (deps.storage.getItem(key) !== null) continue;
      deps.storage.setItem(key, '1');
      await notify(t('notifications.goalOvertime'), t('notifications.goalOvertimeBody', { goalName: g.name }));
    }
  };

  const checkIn = async () => {
    const stats = await deps.invoke<CheckInStats>('get_check_in_stats');
    if (!memory.primed) return;
    const streak = stats.currentStreak;
    if (!stats.todayCheckedIn && streak > 0 && deps.now().getHours() >= CHECK_IN_REMINDER_HOUR && !memory.reminderSent) {
      memory.reminderSent = true;
      await notify(t('notifications.checkInReminder'), t('notifications.checkInReminderBody'));
    }
    if (STREAK_NOTICE_DAYS.includes(streak) && !memory.notifiedStreaks.has(streak)) {
      memory.notifiedStreaks.add(streak);
      await notify(t('notifications.streakMilestone'), t('notifications.streakMilestoneBody', { days: streak }));
    }
  };

  const nearCompletion = async () => {
    if (!memory.primed) return;
    const list = await deps.invoke<AchievementWithStatus[]>('get_achievements_with_status');
    for (const a of list) {
      if (a.unlocked || a.progress < 80 || a.progress > 99 || memory.nudged.has(a.achievementId)) continue;
      memory.nudged.add(a.achievementId);
      await notify(t('notifications.nearCompletion'), t('notifications.nearCompletionBody', { name: a.name, progress: a.progress }));
      if (disposed) return;
      deps.emit(ACHIEVEMENT_NUDGE_EVENT, a);
    }
  };

  const weeklySummary = async () => {
    if (!memory.primed) return;
    const now = deps.now();
    if (now.getDay() !== 1) return;
    const label = isoWeekLabel(now);
    const key = `${WEEKLY_SUMMARY_KEY_PREFIX}${label}`;
    if (deps.storage.getItem(key) !== null || memory.weeklySentFor === label) return;
    const report = await deps.invoke<WeeklyReportTotals>('get_weekly_report', { weekStart: localDateText(subDays(now, 7)) });
    const hours = (report.totalActiveSec / 3600).toFixed(1);
    const score = Math.round((report.productivityScore ?? 0) * 100);
    memory.weeklySentFor = label;
    deps.storage.setItem(key, '1');
    await notify(t('notifications.weeklySummary'), t('notifications.weeklySummaryBody', { hours, score }));
  };

  return {
    memory,
    async pass() {
      if (running || disposed || !deps.isDesktop()) return;
      // Nothing is evaluated or announced while a restore writes the
      // account's history. What it brought (unlocks, completed goals, a
      // streak) was the account's before: the first pass after it primes,
      // as the first pass after start does.
      const restore = restores();
      if (restore.running) return;
      if (restore.ended !== memory.restoresSeen) {
        memory.restoresSeen = restore.ended;
        memory.primed = false;
        memory.watching = false;
      }
      running = true;
      try {
        dayChange();
        await step('achievements', achievements);
        await step('goal completion', goalCompletion);
        await step('goal overtime', goalOvertime);
        await step('check-in', checkIn);
        await step('near completion', nearCompletion);
        await step('weekly summary', weeklySummary);
        memory.primed = true;
        memory.watching = true;
      } finally {
        running = false;
      }
    },
    dispose() {
      disposed = true;
      for (const h of timers) deps.clearTimeout(h);
      timers.clear();
    },
  };
}
