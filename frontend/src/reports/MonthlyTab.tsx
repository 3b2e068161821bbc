// The report of one calendar month.
import { useCallback, useEffect, useRef, useState } from 'react';
import { CheckCircle2, Clock, Target, TrendingUp, Trophy, Zap } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { formatDuration } from '@/lib/utils';
import { monthSpan, shiftMonth } from './dates';
import { createLatestGate } from './latest';
import { withSiteStats } from './periodReport';
import { AppRanking, PeriodHeader, ReportBody, ScoreCard, StatCard } from './parts';
import { TopSites } from './SiteLists';
import type { DomainStat, MonthlyReport, PageStat } from './types';

export const MONTH_KEYS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'] as const;

export interface MonthlyState {
  year: number;
  month: number;
  report: MonthlyReport | null;
  domains: DomainStat[];
  pages: PageStat[];
  loading: boolean;
  /** The newest read of the month shown failed. */
  failed: boolean;
  retry: () => void;
  moveMonth: (delta: number) => void;
}

export function useMonthlyReport(active: boolean): MonthlyState {
  const [period, setPeriod] = useState(() => {
    const now = new Date();
    return { year: now.getFullYear(), month: now.getMonth() + 1 };
  });
  const [report, setReport] = useState<MonthlyReport | null>(null);
  const [domains, setDomains] = useState<DomainStat[]>([]);
  const [pages, setPages] = useState<PageStat[]>([]);
  const [loading, setLoading] = useState(false);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const restores = useRestoresImported();
  const gate = useRef(createLatestGate());
  const { year, month } = period;

  useEffect(() => {
    if (!active || !isInDesktopShell()) return;
    const { start, end } = monthSpan(year, month);
    const current = gate.current.begin();
    setLoading(true);
    withSiteStats(invoke<MonthlyReport>('get_monthly_report', { year, month }), start, end)
      .then(
        ({ report: r, domains: d, pages: p }) => {
          if (!current()) return;
          setReport(r);
          setDomains(d);
          setPages(p);
          setFailed(false);
        },
        (e) => {
          console.error('获取月报告失败:', e);
          if (current()) setFailed(true);
        },
      )
      .finally(() => {
        if (current()) setLoading(false);
      });
  }, [active, year, month, attempt, restores]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);

  useEffect(() => {
    const g = gate.current;
    return () => g.cancel();
  }, []);

  const moveMonth = useCallback((delta: number) => setPeriod((p) => shiftMonth(p.year, p.month, delta)), []);

  return { year, month, report, domains, pages, loading, failed, retry, moveMonth };
}

export function MonthlyTab({ state }: { state: MonthlyState }) {
  const { t } = useTranslation();
  const label = `${t(`reports.months.${MONTH_KEYS[state.month - 1]}`)} ${state.year}`;

  return (
    <div className="flex flex-col gap-4" data-testid="reports-monthly">
      <PeriodHeader testId="month" label={label} onPrev={() => state.moveMonth(-1)} onNext={() => state.moveMonth(1)} />
      <ReportBody
        loading={state.loading}
        report={state.report}
        failed={state.failed}
        onRetry={state.retry}
        empty={{
          title: t('reports.noMonthlyData'),
          description: t('reports.noMonthlyDataDesc'),
          testId: 'monthly-empty',
        }}
      >
        {(r) => (
          <div className="flex flex-col gap-4" data-testid="monthly-report">
            <div className="grid grid-cols-2 gap-3 @min-[40rem]:grid-cols-4">
              <StatCard icon={Clock} label={t('reports.totalActiveTime')} value={formatDuration(r.totalActiveSec)} testId="monthly-active" />
              <StatCard icon={Zap} accent label={t('reports.focusTime')} value={formatDuration(r.totalFocusSec)} testId="monthly-focus" />
              <StatCard icon={CheckCircle2} label={t('reports.checkInDays')} value={r.totalCheckIns} testId="monthly-checkins" />
              <StatCard
                icon={TrendingUp}
                label={t('reports.longestStreak')}
                value={t('reports.longestStreakDays', { count: r.longestStreak })}
                testId="monthly-streak"
              />
            </div>
            <ScoreCard icon={TrendingUp} title={t('reports.monthlyEfficiency')} score={r.productivityScore} testId="monthly-score">
              <div className="grid grid-cols-2 gap-3">
                <div className="rounded-xl bg-muted/40 px-3 py-2">
                  <div className="text-xs text-muted-foreground">{t('reports.dailyAvgActiveLabel')}</div>
                  <div className="font-semibold tabular-nums">{formatDuration(r.avgDailyActiveSec)}</div>
                </div>
                <div className="rounded-xl bg-muted/40 px-3 py-2">
                  <div className="text-xs text-muted-foreground">{t('reports.dailyAvgFocusLabel')}</div>
                  <div className="font-semibold tabular-nums">{formatDuration(r.avgDailyFocusSec)}</div>
                </div>
              </div>
            </ScoreCard>
            <div className="grid grid-cols-2 gap-3">
              <StatCard icon={Target} label={t('reports.goalsCompleted')} value={r.goalsCompleted} testId="monthly-goals" />
              <StatCard icon={Trophy} label={t('reports.achievementsUnlocked')} value={r.achievementsUnlocked} testId="monthly-achievements" />
            </div>
            {r.topApps.length > 0 && <AppRanking apps={r.topApps} withIcons />}
            <TopSites
              domains={state.domains}
              pages={state.pages}
              domainsTitle={t('reports.topWebsitesMonthly')}
              pagesTitle={t('reports.topPagesMonthly')}
              testIdPrefix="monthly"
            />
          </div>
        )}
      </ReportBody>
    </div>
  );
}
