import { useCallback, useEffect, useRef, useState, type FocusEvent } from 'react';
import { formatDistanceToNow, format } from 'date-fns';
import { Ban, Check, Settings, Target, TriangleAlert, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { AppIcon } from '@/components/AppIcon';
import { DomainFavicon } from '@/components/DomainFavicon';
import { Card, CardContent, CardHeader, CardTitle } from '@/components/ui/card';
import { LoadError } from '@/components/ui/feedback';
import { ProgressBar } from '@/components/ui/overlay';
import { Tip } from '@/components/ui/tooltip';
import { MilestoneCelebration } from '@/goals/MilestoneCelebration';
import { dateLocale } from '@/i18n';
import { useBeat } from '@/lib/beat';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { cn, errorText, formatDuration } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';
import { useNativeEvent } from './useNativeEvent';
import {
  appMetaIndex, formatHoursMinutes, formatTimer, localToday, parseInstant, ruleDisplay, secondsLeft, summaryMinutes,
  utcDate, weekTrend, weekTrendStart, type AppMeta,
} from './logic';
import { FOCUS_PRESETS_CHANGED, readFocusPresets } from './presets';
import { ringGlideSteps, useSteppedGlide } from './ringGlide';
import type { FocusHistoryItem, FocusRuleLists, FocusSession, FocusSessionReport, GoalWithProgress, TopApp } from './types';

export const TOAST_MS = 3200;
export const SUMMARY_MS = 6000;
export const CELEBRATION_MS = 4500;
const FLASH_MS = 400;
/** Sessions the page lists; the trend reads further back when a busy week holds more. */
const HISTORY_LIMIT = 50;
/** Growth of the limit while a longer read still ends inside the trend's week. */
const TREND_LIMIT_GROWTH = 4;
const RING_RADIUS = 90;
const RING_LENGTH = 2 * Math.PI * RING_RADIUS;

type EndStatus = 'completed' | 'cancelled';

interface Summary {
  minutes: number;
  distractions: number;
}

/** Calls `fn` again after `ms`, dropping an earlier pending call; cleared on unmount. */
function useRestartableTimer() {
  const id = useRef<number | null>(null);
  const clear = useCallback(() => {
    if (id.current !== null) window.clearTimeout(id.current);
    id.current = null;
  }, []);
  useEffect(() => clear, [clear]);
  return useCallback(
    (fn: () => void, ms: number) => {
      clear();
      id.current = window.setTimeout(() => {
        id.current = null;
        fn();
      }, ms);
    },
    [clear],
  );
}

/** A count that flashes briefly each time it grows. */
function StatNumber({ value, testId }: { value: number; testId: string }) {
  const previous = useRef(value);
  const [flash, setFlash] = useState(false);
  useEffect(() => {
    const grew = value > previous.current;
    previous.current = value;
    if (!grew) return;
    setFlash(true);
    const id = window.setTimeout(() => setFlash(false), FLASH_MS);
    return () => window.clearTimeout(id);
  }, [value]);
  return (
    <span
      data-testid={testId}
      className={cn('inline-block origin-left text-3xl font-semibold tabular-nums transition duration-300', flash && 'scale-110 text-destructive')}
    >
      {value}
    </span>
  );
}

function TimerRing({ progress, active, targetSec }: { progress: number; active: boolean; targetSec: number }) {
  // The ring and its glow pulse with the shared beat, and the arc moves in a few steps a second:
  // each change is a frame the processor draws. The glow is a gradient, not a blurred disc, so a
  // frame under it redraws no blur.
  const glow = useBeat<HTMLDivElement>(active);
  const ring = useBeat<SVGCircleElement>(active);
  const offset = useSteppedGlide(RING_LENGTH * (1 - progress), ringGlideSteps(RING_LENGTH, targetSec));
  return (
    <>
      {active && (
        <div
          ref={glow}
          className="absolute inset-0 rounded-full bg-[radial-gradient(closest-side,hsl(var(--primary)/0.12)_55%,transparent)]"
        />
      )}
      <svg viewBox="0 0 200 200" className="absolute inset-0 h-full w-full -rotate-90" aria-hidden="true">
        <circle cx="100" cy="100" r={RING_RADIUS} fill="none" stroke="hsl(var(--muted))" strokeWidth="8" />
        <circle
          ref={ring}
          data-testid="focus-ring"
          cx="100"
          cy="100"
          r={RING_RADIUS}
          fill="none"
          stroke="hsl(var(--primary))"
          strokeWidth="8"
          strokeLinecap="round"
          strokeDasharray={RING_LENGTH}
          strokeDashoffset={offset}
        />
      </svg>
    </>
  );
}

export function FocusPage() {
  const { t, i18n } = useTranslation();
  const locale = dateLocale(i18n.language);
  const [session, setSession] = useState<FocusSession | null>(null);
  // The seconds left at the countdown's last tick, to the millisecond: the ring draws them as
  // they are, so that it keeps to the clock whatever the tick's place within a second; the
  // clock and the progress show whole seconds, rounded up.
  const [left, setLeft] = useState(0);
  const remaining = Math.ceil(left);
  const [confirmingCancel, setConfirmingCancel] = useState(false);
  const [presets, setPresets] = useState<number[]>(() => readFocusPresets());
  const [selected, setSelected] = useState<number>(() => readFocusPresets()[0] ?? 25);
  const [history, setHistory] = useState<FocusHistoryItem[]>([]);
  // Every session of the trend's seven days: the history, or a longer read when the week holds more.
  const [weekHistory, setWeekHistory] = useState<FocusHistoryItem[]>([]);
  const [blockRules, setBlockRules] = useState<FocusRuleLists[0]>([]);
  const [appMeta, setAppMeta] = useState<Map<string, AppMeta>>(() => new Map());
  const [goal, setGoal] = useState<GoalWithProgress | null>(null);
  const [interceptCount, setInterceptCount] = useState(0);
  const [detectedCount, setDetectedCount] = useState(0);
  const [toastApp, setToastApp] = useState<string | null>(null);
  const [summary, setSummary] = useState<Summary | null>(null);
  const [celebrating, setCelebrating] = useState(false);
  const [busy, setBusy] = useState(false);
  const [endError, setEndError] = useState<{ status: EndStatus; message: string } | null>(null);
  // Reads that failed with nothing read before: their cards say so instead of looking empty.
  const [historyFailed, setHistoryFailed] = useState(false);
  const [goalFailed, setGoalFailed] = useState(false);
  const [rulesFailed, setRulesFailed] = useState(false);
  const historyRead = useRef(false);

  // The session's buttons replace one another (start, give up, confirm, back)
  // and the summary comes and goes: while the keyboard is among them, the
  // focus moves on to the button that takes the place of the one it was on,
  // instead of falling to the page.
  const controls = useRef<HTMLDivElement>(null);
  const summaryBox = useRef<HTMLDivElement>(null);
  const startButton = useRef<HTMLButtonElement>(null);
  const cancelButton = useRef<HTMLButtonElement>(null);
  const confirmButton = useRef<HTMLButtonElement>(null);
  const focusAmongControls = useRef(false);
  const focusTracking = {
    onFocus: () => {
      focusAmongControls.current = true;
    },
    onBlur: (e: FocusEvent) => {
      const to = e.relatedTarget;
      if (to instanceof Node && !controls.current?.contains(to) && !summaryBox.current?.contains(to)) focusAmongControls.current = false;
    },
  };

  const toastTimer = useRestartableTimer();
  const summaryTimer = useRestartableTimer();
  const celebrationTimer = useRestartableTimer();

  // The end runs across awaits and from the countdown's timer: it reads the
  // latest values through refs and runs at most once at a time.
  const latest = useRef({ session, interceptCount, detectedCount, endError });
  latest.current = { session, interceptCount, detectedCount, endError };
  const working = useRef(false);
  const userStarted = useRef(false);
  const historySeq = useRef(0);
  const goalSeq = useRef(0);

  const loadHistory = useCallback(async () => {
    const seq = ++historySeq.current;
    let list: FocusHistoryItem[];
    try {
      const got = await invoke<FocusHistoryItem[]>('get_focus_history', { limit: HISTORY_LIMIT });
      list = Array.isArray(got) ? got : [];
    } catch (e) {
      // A list read before stays.
      console.error('load focus history failed', e);
      if (seq === historySeq.current && !historyRead.current) setHistoryFailed(true);
      return;
    }
    if (seq !== historySeq.current) return;
    // The answer is newest first: while a full one holds nothing from before
    // the trend's first day, the week may go on past it, so read further.
    let week = list;
    let limit = HISTORY_LIMIT;
    const from = weekTrendStart(Date.now());
    try {
      while (week.length >= limit && !week.some((item) => parseInstant(item.startedAt) < from)) {
        limit *= TREND_LIMIT_GROWTH;
        const longer = await invoke<FocusHistoryItem[]>('get_focus_history', { limit });
        if (seq !== historySeq.current) return;
        if (!Array.isArray(longer)) break;
        week = longer;
      }
    } catch (e) {
      // The trend makes do with the longest list read.
      console.error('load focus week failed', e);
      if (seq !== historySeq.current) return;
    }
    setHistory(list);
    setWeekHistory(week);
    historyRead.current = true;
    setHistoryFailed(false);
  }, []);

  const loadGoal = useCallback(async () => {
    const seq = ++goalSeq.current;
    try {
      const goals = await invoke<GoalWithProgress[]>('get_goals_with_progress', { date: localToday() });
      const found = (Array.isArray(goals) ? goals : []).find((g) => g.goalType === 'daily_focus' && g.enabled) ?? null;
      if (seq !== goalSeq.current) return;
      setGoal(found);
      setGoalFailed(false);
    } catch (e) {
      console.error('load focus goal failed', e);
      if (seq !== goalSeq.current) return;
      setGoal(null);
      setGoalFailed(true);
    }
  }, []);

  const loadRules = useCallback(() => {
    invoke<FocusRuleLists>('get_focus_rules').then(
      (lists) => {
        setBlockRules(Array.isArray(lists?.[0]) ? lists[0] : []);
        setRulesFailed(false);
      },
      (e) => {
        console.error('load focus rules failed', e);
        setRulesFailed(true);
      },
    );
  }, []);

  useEffect(() => {
    if (!isInDesktopShell()) return;
    void loadHistory();
    void loadGoal();
    loadRules();
    invoke<FocusSession | null>('get_active_focus_session').then(
      (found) => {
        // A session the user started meanwhile is newer than this answer.
        if (!found || userStarted.current || latest.current.session) return;
        setSession(found);
        setLeft(secondsLeft(found, Date.now()));
      },
      () => {},
    );
    const now = Date.now();
    invoke<TopApp[]>('get_top_apps_range', { startDate: utcDate(now, 29), endDate: utcDate(now), limit: 200 }).then(
      (apps) => setAppMeta(appMetaIndex(Array.isArray(apps) ? apps : [])),
      (e) => console.error('load app meta for rules strip failed', e),
    );
  }, [loadHistory, loadGoal, loadRules]);

  useEffect(() => {
    const reload = () => {
      const next = readFocusPresets();
      setPresets(next);
      setSelected((s) => (next.includes(s) ? s : (next[0] ?? 25)));
    };
    window.addEventListener(FOCUS_PRESETS_CHANGED, reload);
    return () => window.removeEventListener(FOCUS_PRESETS_CHANGED, reload);
  }, []);

  useNativeEvent<string>('distraction_detected', (app) => {
    setDetectedCount((n) => n + 1);
    setToastApp(String(app ?? ''));
    toastTimer(() => setToastApp(null), TOAST_MS);
  });
  useNativeEvent<unknown>('distraction_intercept', () => setInterceptCount((n) => n + 1));

  const endSession = useCallback(
    async (status: EndStatus) => {
      const current = latest.current.session;
      if (!current || working.current) return;
      working.current = true;
      setBusy(true);
      setEndError(null);
      try {
        await invoke('end_focus_session', { status });
      } catch (e) {
        // The native session is still running: keep showing it, with the
        // failure, so that the user can try again.
        console.error('end focus session failed', e);
        setEndError({ status, message: errorText(e) });
        working.current = false;
        setBusy(false);
        return;
      }
      let distractions = latest.current.interceptCount + latest.current.detectedCount;
      try {
        const report = await invoke<FocusSessionReport | null>('get_focus_session_report', { sessionId: current.id });
        if (report && typeof report.interruptionCount === 'number') distractions = report.interruptionCount;
      } catch {
        // the page's own counts stand
      }
      const minutes = summaryMinutes(current.startedAt, current.targetSec, Date.now());
      setSession(null);
      setConfirmingCancel(false);
      setSummary({ minutes, distractions });
      summaryTimer(() => setSummary(null), SUMMARY_MS);
      if (status === 'completed') {
        setCelebrating(true);
        celebrationTimer(() => setCelebrating(false), CELEBRATION_MS);
      }
      working.current = false;
      setBusy(false);
      void loadHistory();
      void loadGoal();
    },
    [celebrationTimer, loadGoal, loadHistory, summaryTimer],
  );

  const active = session?.status === 'active';

  useEffect(() => {
    if (!focusAmongControls.current) return;
    const at = document.activeElement;
    if (at instanceof HTMLElement && at !== document.body && at.isConnected && !(at as HTMLButtonElement).disabled) return;
    // Giving up turns the button under the keyboard into its confirmation; Escape or "back" returns.
    const next = active ? (confirmingCancel ? confirmButton : cancelButton) : startButton;
    next.current?.focus();
  }, [active, confirmingCancel, summary, busy]);

  useEffect(() => {
    if (!session || session.status !== 'active') return;
    const tick = () => {
      const leftNow = secondsLeft(session, Date.now());
      setLeft(leftNow);
      // A failed end waits for the user's retry instead of repeating every second.
      if (leftNow <= 0 && !latest.current.endError) void endSession('completed');
    };
    tick();
    const id = window.setInterval(tick, 1000);
    return () => window.clearInterval(id);
  }, [session, endSession]);

  const start = async () => {
    if (working.current) return;
    working.current = true;
    userStarted.current = true;
    setBusy(true);
    try {
      const started = await invoke<FocusSession>('start_focus_session', { targetSec: selected * 60 });
      setSession(started);
      setLeft(started.targetSec);
      setConfirmingCancel(false);
      setInterceptCount(0);
      setDetectedCount(0);
      setToastApp(null);
      setEndError(null);
    } catch (e) {
      console.error('start focus session failed', e);
    } finally {
      working.current = false;
      setBusy(false);
    }
  };

  const openFocusSettings = () => {
    const ui = useUiStore.getState();
    ui.setSettingsTab('focus');
    ui.setCurrentView('settings');
  };

  const phase = active ? 'active' : summary ? 'completing' : 'idle';
  const target = session?.targetSec ?? 0;
  const progress = active && target > 0 ? Math.min(1, Math.max(0, 1 - left / target)) : 0;
  const trend = weekTrend(weekHistory, Date.now());
  const trendTotal = Math.round(trend.reduce((sum, d) => sum + d.minutes, 0));
  const trendMax = Math.max(1, ...trend.map((d) => d.minutes));
  const goalCurrent = goal?.progress?.currentValue ?? 0;
  const goalTarget = goal?.targetValue ?? 0;
  const goalShare = goalTarget > 0 ? Math.min(100, (goalCurrent / goalTarget) * 100) : 0;

  const button = 'rounded-xl px-5 py-2.5 text-sm font-medium transition disabled:cursor-not-allowed disabled:opacity-50';

  return (
    <div className="p-6" data-testid="view-focus">
      {/* Two columns once the page itself is wide enough for the timer beside a week whose seven days fit in a row. */}
      <div className="@container mx-auto flex max-w-6xl flex-col gap-6">
        <h1 className="text-2xl font-semibold">{t('focus.title')}</h1>
        <div className="grid gap-6 @min-[38rem]:grid-cols-[minmax(0,2fr)_minmax(17rem,1fr)]">
          <div className="flex flex-col gap-6">
            <Card data-testid="focus-timer">
              <CardContent className="flex flex-col items-center gap-6 pt-8">
                <div className="relative h-64 w-64">
                  <TimerRing progress={progress} active={active} targetSec={target} />
                  <div className="absolute inset-0 flex flex-col items-center justify-center gap-1">
                    <span data-testid="focus-clock" className="font-mono text-5xl font-semibold tabular-nums">
                      {formatTimer(active ? remaining : selected * 60)}
                    </span>
                    {active && (
                      <span data-testid="focus-progress" className="text-sm text-muted-foreground">
                        {t('focus.progressOf', {
                          done: Math.max(0, Math.round((target - remaining) / 60)),
                          total: Math.round(target / 60),
                        })}
                      </span>
                    )}
                  </div>
                </div>
                {endError && (
                  <div role="alert" className="flex flex-wrap items-center justify-center gap-3 rounded-xl bg-destructive/10 px-4 py-2 text-sm text-destructive">
                    <span data-testid="focus-end-error">{t('focus.endFailed', { error: endError.message })}</span>
                    <button
                      type="button"
                      data-testid="focus-end-retry"
                      disabled={busy}
                      onClick={() => void endSession(endError.status)}
                      className="rounded-lg border border-destructive/40 px-3 py-1 text-xs font-medium hover:bg-destructive/10 disabled:opacity-50"
                    >
                      {t('focus.retry')}
                    </button>
                  </div>
                )}
                <div
                  className="flex gap-3"
                  ref={controls}
                  {...focusTracking}
                  onKeyDown={(e) => {
                    if (e.key === 'Escape' && confirmingCancel) setConfirmingCancel(false);
                  }}
                >
                  {active ? (
                    confirmingCancel ? (
                      <>
                        <button
                          ref={confirmButton}
                          type="button"
                          data-testid="focus-confirm-cancel"
                          disabled={busy}
                          onClick={() => void endSession('cancelled')}
                          className={cn(button, 'bg-destructive text-destructive-foreground hover:opacity-90')}
                        >
                          {t('focus.confirmCancel')}
                        </button>
                        <button
                          type="button"
                          data-testid="focus-back"
                          onClick={() => setConfirmingCancel(false)}
                          className={cn(button, 'border border-border bg-card/60 hover:bg-muted/60')}
                        >
                          {t('focus.backToFocus')}
                        </button>
                      </>
                    ) : (
                      <button
                        ref={cancelButton}
                        type="button"
                        data-testid="focus-cancel"
                        onClick={() => setConfirmingCancel(true)}
                        className={cn(button, 'border border-border bg-card/60 hover:bg-muted/60')}
                      >
                        {t('focus.cancel')}
                      </button>
                    )
                  ) : (
                    <button
                      ref={startButton}
                      type="button"
                      data-testid="focus-start"
                      disabled={presets.length === 0 || busy}
                      onClick={() => void start()}
                      className={cn(button, 'bg-primary px-8 text-primary-foreground hover:opacity-90')}
                    >
                      {t('focus.start')}
                    </button>
                  )}
                </div>
              </CardContent>
            </Card>

            {/* Dimmed outside a session through its large figures only: faded small labels would fall below 4.5:1. */}
            <Card data-testid="focus-stats" data-dimmed={!active} className={cn('[&_.text-3xl]:transition-opacity', !active && '[&_.text-3xl]:opacity-60')}>
              <CardHeader className="pb-3">
                <CardTitle className="text-base">{t('focus.sessionStats.title')}</CardTitle>
              </CardHeader>
              <CardContent className="grid grid-cols-2 gap-4">
                <div className="flex flex-col gap-1 rounded-xl bg-muted/40 p-4">
                  <span className="text-xs text-muted-foreground">{t('focus.sessionStats.distract')}</span>
                  <StatNumber value={interceptCount} testId="focus-intercept-count" />
                </div>
                <div className="flex flex-col gap-1 rounded-xl bg-muted/40 p-4">
                  <span className="text-xs text-muted-foreground">{t('focus.sessionStats.blocked')}</span>
                  <StatNumber value={detectedCount} testId="focus-detected-count" />
                </div>
              </CardContent>
            </Card>
          </div>

          <div className="flex flex-col gap-6">
            <Card data-testid="focus-trend">
              <CardHeader className="flex-row items-baseline justify-between gap-2 pb-3">
                <CardTitle className="text-base">{t('focus.weekTrend.title')}</CardTitle>
                {trendTotal > 0 && (
                  <span data-testid="focus-trend-total" className="text-sm font-medium text-primary">
                    {formatHoursMinutes(trendTotal)}
                  </span>
                )}
              </CardHeader>
              <CardContent>
                {historyFailed ? (
                  <LoadError size="sm" onRetry={() => void loadHistory()} testId="focus-trend-load-error" />
                ) : trendTotal === 0 ? (
                  <p className="py-6 text-center text-sm text-muted-foreground">{t('focus.weekTrend.empty')}</p>
                ) : (
                  <div className="flex gap-1.5">
                    {trend.map((d) => (
                      <div key={d.date.getTime()} className="flex min-w-0 flex-1 flex-col items-center gap-1">
                        {/* The bar's share is of this box alone: the day's name sits below it. */}
                        <div className="flex h-28 w-full items-end">
                          <div
                            data-testid="focus-trend-bar"
                            title={`${Math.round(d.minutes)} ${t('focus.min')}`}
                            className="w-full rounded-md bg-primary/70 transition-all hover:bg-primary"
                            style={{ height: `${Math.max(4, (d.minutes / trendMax) * 100)}%` }}
                          />
                        </div>
                        <span data-testid="focus-trend-day" className="whitespace-nowrap text-[11px] leading-4 text-muted-foreground">
                          {format(d.date, 'EE', { locale })}
                        </span>
                      </div>
                    ))}
                  </div>
                )}
              </CardContent>
            </Card>

            <Card data-testid="focus-goal">
              <CardHeader className="pb-3">
                <CardTitle className="flex items-center gap-2 text-base">
                  {goal && <Target className="h-4 w-4 text-primary" />}
                  {t('focus.goal.title')}
                </CardTitle>
              </CardHeader>
              <CardContent>
                {goalFailed ? (
                  <LoadError size="inline" onRetry={() => void loadGoal()} testId="focus-goal-load-error" />
                ) : goal ? (
                  <div className="flex flex-col gap-2">
                    {/* The figure keeps one line; a long name wraps beside it instead. */}
                    <div className="flex items-baseline justify-between gap-3 text-sm">
                      <span className="min-w-0 break-words text-muted-foreground">{goal.name}</span>
                      <span
                        data-testid="focus-goal-value"
                        className={cn('shrink-0 whitespace-nowrap font-medium tabular-nums', goal.progress?.completed && 'text-primary')}
                      >
                        {formatDuration(goalCurrent)} / {formatDuration(goalTarget)}
                      </span>
                    </div>
                    <ProgressBar value={goalShare} label={goal.name} />
                  </div>
                ) : (
                  <div className="flex items-center justify-between gap-3 text-sm">
                    <span data-testid="focus-goal-none" className="text-muted-foreground">{t('focus.goal.noGoal')}</span>
                    <button
                      type="button"
                      data-testid="focus-create-goal"
                      onClick={() => useUiStore.getState().setCurrentView('goals')}
                      className="rounded-lg border border-border px-3 py-1.5 text-xs hover:bg-muted/60"
                    >
                      {t('focus.goal.createGoal')}
                    </button>
                  </div>
                )}
              </CardContent>
            </Card>

            <Card data-testid="focus-recent">
              <CardHeader className="pb-3">
                <CardTitle className="text-base">{t('focus.recent.title')}</CardTitle>
              </CardHeader>
              <CardContent>
                {historyFailed ? (
                  <LoadError size="inline" onRetry={() => void loadHistory()} testId="focus-recent-load-error" />
                ) : history.length === 0 ? (
                  <p className="text-sm text-muted-foreground">{t('focus.recent.empty')}</p>
                ) : (
                  <ul className="flex flex-col gap-2">
                    {history.slice(0, 3).map((h) => {
                      const done = h.status === 'completed';
                      const started = parseInstant(h.startedAt);
                      const min = Math.round((h.actualSec ?? 0) / 60);
                      return (
                        <li key={h.id} data-testid="focus-recent-item" className="flex items-center gap-3 text-sm">
                          <span
                            className={cn(
                              'flex h-6 w-6 shrink-0 items-center justify-center rounded-full',
                              done ? 'bg-emerald-500/15 text-emerald-500' : 'bg-muted text-muted-foreground',
                            )}
                          >
                            {done ? <Check className="h-3.5 w-3.5" /> : <X className="h-3.5 w-3.5" />}
                          </span>
                          <span className="flex-1">{t(done ? 'focus.recent.completed' : 'focus.recent.cancelled', { min })}</span>
                          <span className="text-xs text-muted-foreground">
                            {Number.isNaN(started) ? '' : formatDistanceToNow(started, { addSuffix: true, locale })}
                          </span>
                        </li>
                      );
                    })}
                  </ul>
                )}
              </CardContent>
            </Card>
          </div>
        </div>

        <Card data-testid="focus-rules">
          <CardContent className="flex flex-wrap items-center gap-3 pt-6">
            <span className="flex items-center gap-2 text-sm font-medium">
              <Ban className="h-4 w-4 text-destructive" />
              {t('focus.rules.title')}
            </span>
            {rulesFailed && blockRules.length === 0 ? (
              <LoadError size="inline" onRetry={loadRules} testId="focus-rules-load-error" />
            ) : blockRules.length === 0 ? (
              <button
                type="button"
                data-testid="focus-rules-empty"
                onClick={openFocusSettings}
                className="rounded-full border border-dashed border-border px-3 py-1 text-xs text-muted-foreground hover:text-foreground"
              >
                {t('focus.rules.empty')}
              </button>
            ) : (
              blockRules.map((rule) => {
                const shown = ruleDisplay(rule, appMeta);
                return (
                  <span
                    key={rule.ruleId}
                    data-testid="focus-rule-pill"
                    title={shown.title}
                    className="flex items-center gap-1.5 rounded-full border border-border/60 bg-muted/40 py-1 pl-1.5 pr-3 text-xs"
                  >
                    {rule.matchType === 'domain' ? (
                      <DomainFavicon domain={rule.pattern} size={16} />
                    ) : (
                      <AppIcon iconPath={shown.iconPath} appName={shown.label} size={16} className="rounded" />
                    )}
                    {shown.label}
                  </span>
                );
              })
            )}
            <button
              type="button"
              data-testid="focus-rules-manage"
              onClick={openFocusSettings}
              className="ml-auto rounded-lg px-3 py-1.5 text-xs text-primary hover:bg-primary/10"
            >
              {t('focus.rules.manage')}
            </button>
          </CardContent>
        </Card>

        {phase === 'idle' && (
          <div data-testid="focus-presets" className="flex flex-wrap items-center justify-center gap-2">
            {presets.length === 0 ? (
              <>
                <span className="text-sm text-muted-foreground">{t('focus.noPresets')}</span>
                <button type="button" onClick={openFocusSettings} className="rounded-lg border border-border px-3 py-1.5 text-xs">
                  {t('focus.openSettings')}
                </button>
              </>
            ) : (
              <>
                {presets.map((m) => (
                  <button
                    key={m}
                    type="button"
                    data-testid={`focus-preset-${m}`}
                    aria-pressed={m === selected}
                    onClick={() => setSelected(m)}
                    className={cn(
                      'rounded-full border px-4 py-2 text-sm transition',
                      m === selected
                        ? 'border-primary bg-primary text-primary-foreground'
                        : 'border-border bg-card/60 text-muted-foreground hover:text-foreground',
                    )}
                  >
                    {m} {t('focus.min')}
                  </button>
                ))}
                <Tip label={t('focus.openSettings')} side="top">
                  <button
                    type="button"
                    data-testid="focus-open-settings"
                    aria-label={t('focus.openSettings')}
                    onClick={openFocusSettings}
                    className="flex h-9 w-9 items-center justify-center rounded-full border border-border bg-card/60 text-muted-foreground hover:text-foreground"
                  >
                    <Settings className="h-4 w-4" />
                  </button>
                </Tip>
              </>
            )}
          </div>
        )}
      </div>

      {phase === 'active' && toastApp !== null && (
        <div
          data-testid="focus-distraction-toast"
          role="status"
          className="fixed left-1/2 top-6 z-50 flex -translate-x-1/2 items-center gap-3 rounded-xl border border-amber-500/40 bg-card px-4 py-3 text-sm shadow-lg"
        >
          <TriangleAlert className="h-4 w-4 text-amber-500" />
          <span>{t('focus.distraction', { app: toastApp })}</span>
          <button
            type="button"
            aria-label={t('common.close')}
            onClick={() => setToastApp(null)}
            className="ml-1 text-muted-foreground hover:text-foreground"
          >
            ×
          </button>
        </div>
      )}

      {summary && (
        <div
          ref={summaryBox}
          {...focusTracking}
          data-testid="focus-summary"
          role="status"
          className="surface-raised fixed bottom-8 left-1/2 z-50 flex w-[min(92vw,26rem)] -translate-x-1/2 flex-col gap-3 p-5"
        >
          <div className="flex items-center gap-2 font-semibold">
            <Check className="h-4 w-4 text-primary" />
            {t('focus.summary.title')}
          </div>
          <p data-testid="focus-summary-line" className="text-sm text-muted-foreground">
            {t('focus.summary.durationLine', { min: summary.minutes, count: summary.distractions })}
          </p>
          <div className="flex justify-end gap-2">
            <button
              type="button"
              data-testid="focus-summary-done"
              onClick={() => setSummary(null)}
              className="rounded-lg border border-border px-3 py-1.5 text-xs"
            >
              {t('focus.summary.done')}
            </button>
            <button
              type="button"
              data-testid="focus-summary-again"
              disabled={busy}
              onClick={() => {
                setSummary(null);
                void start();
              }}
              className="rounded-lg bg-primary px-3 py-1.5 text-xs text-primary-foreground disabled:opacity-50"
            >
              {t('focus.summary.startAnother')}
            </button>
          </div>
        </div>
      )}
      {/* While it is mounted, this host receives the milestones instead of the root's one. */}
      {celebrating && <MilestoneCelebration isFocusMode={false} />}
    </div>
  );
}
