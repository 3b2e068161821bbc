import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Flame, Star, TrendingUp } from 'lucide-react';
import '@/goals/celebration.css';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import type { GamificationStats, PointLog } from '@/profile/types';

export const SUMMARY_SHOWN_KEY = 'dayweaver_daily_summary_shown';
export const SUMMARY_DELAY_MS = 1500;
export const SUMMARY_SHOW_MS = 4000;

export interface DailySummary {
  streak: number;
  points: number;
  /** The next level and the points still missing, or none at the top. */
  next: { level: number; points: number } | null;
}

/** The UTC calendar date of an instant, the same day the ledger's UTC times begin with. */
export function utcDayText(now: Date): string {
  return now.toISOString().slice(0, 10);
}

export function summarize(stats: GamificationStats, logs: readonly PointLog[], today: string): DailySummary {
  const points = logs.filter((l) => typeof l.createdAt === 'string' && l.createdAt.startsWith(today)).reduce((sum, l) => sum + l.points, 0);
  return {
    streak: stats.checkInStats.currentStreak,
    points,
    next: stats.level.pointsToNext > 0 ? { level: stats.level.currentLevel + 1, points: stats.level.pointsToNext } : null,
  };
}

/**
 * A short strip under the top bar, once per UTC day, with the streak, the
 * points earned today and the way to the next level. A failure shows and
 * stores nothing, so the next opening of the layout tries again.
 */
export function DailySummaryStrip() {
  const { t } = useTranslation();
  const [summary, setSummary] = useState<DailySummary | null>(null);

  useEffect(() => {
    if (!isInDesktopShell()) return;
    const today = utcDayText(new Date());
    try {
      if (window.localStorage.getItem(SUMMARY_SHOWN_KEY) === today) return;
    } catch {
      return;
    }
    let alive = true;
    let hide: number | undefined;
    const wait = window.setTimeout(async () => {
      try {
        const stats = await invoke<GamificationStats>('get_gamification_stats');
        const logs = await invoke<PointLog[]>('get_recent_point_logs', { limit: 50 });
        if (!alive) return;
        const next = summarize(stats, Array.isArray(logs) ? logs : [], today);
        window.localStorage.setItem(SUMMARY_SHOWN_KEY, today);
        setSummary(next);
        hide = window.setTimeout(() => setSummary(null), SUMMARY_SHOW_MS);
      } catch {
        if (alive) setSummary(null);
      }
    }, SUMMARY_DELAY_MS);
    return () => {
      alive = false;
      window.clearTimeout(wait);
      window.clearTimeout(hide);
    };
  }, []);

  if (!summary) return null;
  return (
    <div className="dw-drop-in flex justify-center px-6 pt-3" data-testid="daily-summary">
      <div className="surface flex flex-wrap items-center gap-x-5 gap-y-1 px-5 py-2 text-sm">
        {summary.streak > 0 && (
          <span className="flex items-center gap-1.5" data-testid="summary-streak">
            <Flame className="h-4 w-4 text-orange-500" />
            {t('dailySummary.streak', { days: summary.streak, count: summary.streak })}
          </span>
        )}
        <span className="flex items-center gap-1.5" data-testid="summary-points">
          <Star className="h-4 w-4 fill-current text-amber-500" />
          {t('dailySummary.points', { points: summary.points })}
        </span>
        {summary.next && (
          <span className="flex items-center gap-1.5" data-testid="summary-level">
            <TrendingUp className="h-4 w-4 text-primary" />
            {t('dailySummary.levelProgress', { level: summary.next.level, points: summary.next.points })}
          </span>
        )}
      </div>
    </div>
  );
}
