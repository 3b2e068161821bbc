// The weekly report with its insight from the web service.
import { useCallback, useEffect, useRef, useState } from 'react';
import { addDays, format } from 'date-fns';
import { Calendar, Clock, Loader2, Lock, Sparkles, Target, TrendingUp, Trophy, Zap } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useCategoryDisplayName } from '@/classification/useCategoryDisplayName';
import { dateLocale } from '@/i18n';
import { fetchAiInsight } from '@/lib/api';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { cn, formatDuration, localDateText } from '@/lib/utils';
import { parseLocalDate, weekSpan, weekStartOf } from './dates';
import { insightRequest, readInsightConsent, storeInsightConsent } from './insight';
import { createLatestGate } from './latest';
import { withSiteStats } from './periodReport';
import { AppRanking, PeriodHeader, ReportBody, ScoreCard, Section, StatCard } from './parts';
import { TopSites } from './SiteLists';
import type { DomainStat, PageStat, WeeklyReport } from './types';

export interface WeeklyState {
  weekStart: Date;
  report: WeeklyReport | null;
  domains: DomainStat[];
  pages: PageStat[];
  loading: boolean;
  /** The newest read of the week shown failed. */
  failed: boolean;
  retry: () => void;
  insight: { insight: string } | null;
  insightLoading: boolean;
  consent: boolean;
  moveWeek: (weeks: number) => void;
  giveConsent: () => void;
}

export function useWeeklyReport(active: boolean): WeeklyState {
  const categoryName = useCategoryDisplayName();
  const [weekStart, setWeekStart] = useState(() => weekStartOf(new Date()));
  const [report, setReport] = useState<WeeklyReport | null>(null);
  const [domains, setDomains] = useState<DomainStat[]>([]);
  const [pages, setPages] = useState<PageStat[]>([]);
  const [loading, setLoading] = useState(false);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const restores = useRestoresImported();
  const [insight, setInsight] = useState<{ insight: string } | null>(null);
  const [insightLoading, setInsightLoading] = useState(false);
  const [consent, setConsent] = useState(readInsightConsent);
  const consentRef = useRef(consent);
  const categoryNameRef = useRef(categoryName);
  categoryNameRef.current = categoryName;
  const reportGate = useRef(createLatestGate());
  const insightGate = useRef(createLatestGate());

  const runInsight = useCallback(async (shown: WeeklyReport, monday: Date, consented: boolean) => {
    if (!consented) return;
    const body = insightRequest(shown, monday, categoryNameRef.current);
    if (!body) return;
    const current = insightGate.current.begin();
    setInsightLoading(true);
    try {
      const answer = await fetchAiInsight(body);
      if (current()) setInsight(answer);
    } catch (e) {
      console.error('获取 AI 洞察失败:', e);
    } finally {
      if (current()) setInsightLoading(false);
    }
  }, []);

  const weekKey = localDateText(weekStart);
  useEffect(() => {
    if (!active || !isInDesktopShell()) return;
    const monday = parseLocalDate(weekKey) ?? weekStartOf(new Date());
    const { start, end } = weekSpan(monday);
    const current = reportGate.current.begin();
    // The insight of the week shown before must not land on this one.
    insightGate.current.cancel();
    setInsight(null);
    setInsightLoading(false);
    setLoading(true);
    withSiteStats(invoke<WeeklyReport>('get_weekly_report', { weekStart: start }), start, end)
      .then(
        ({ report: r, domains: d, pages: p }) => {
          if (!current()) return;
          setReport(r);
          setDomains(d);
          setPages(p);
          setFailed(false);
          void runInsight(r, monday, consentRef.current);
        },
        (e) => {
          console.error('获取周报告失败:', e);
          if (current()) setFailed(true);
        },
      )
      .finally(() => {
        if (current()) setLoading(false);
      });
  }, [active, weekKey, runInsight, attempt, restores]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);

  useEffect(() => {
    const reports = reportGate.current;
    const insights = insightGate.current;
    return () => {
      reports.cancel();
      insights.cancel();
    };
  }, []);

  const moveWeek = useCallback((weeks: number) => setWeekStart((w) => addDays(w, weeks * 7)), []);

  const giveConsent = useCallback(() => {
    storeInsightConsent();
    consentRef.current = true;
    setConsent(true);
    if (report) void runInsight(report, parseLocalDate(report.weekStart) ?? weekStart, true);
  }, [report, runInsight, weekStart]);

  return { weekStart, report, domains, pages, loading, failed, retry, insight, insightLoading, consent, moveWeek, giveConsent };
}

function InsightCard({ state }: { state: WeeklyState }) {
  const { t } = useTranslation();
  if (!state.consent) {
    return (
      <div className="flex items-start gap-3 rounded-[var(--radius)] border border-dashed border-border/80 p-5" data-testid="insight-consent">
        <Lock className="mt-0.5 h-5 w-5 shrink-0 text-muted-foreground" />
        <div className="flex flex-col gap-1">
          <div className="font-semibold">{t('aiInsight.consentTitle')}</div>
          <p className="text-sm text-muted-foreground">{t('aiInsight.consentDesc')}</p>
          <button
            type="button"
            data-testid="insight-consent-cta"
            onClick={state.giveConsent}
            className="mt-1 self-start text-sm font-medium text-primary underline-offset-4 hover:underline"
          >
            {t('aiInsight.consentCta')}
          </button>
        </div>
      </div>
    );
  }
  let body;
  if (state.insightLoading) {
    body = (
      <div className="flex items-center gap-2 text-sm text-muted-foreground">
        <Loader2 className="h-4 w-4 animate-spin" />
        {t('aiInsight.loading')}
      </div>
    );
  } else if (state.insight?.insight) {
    body = <p className="whitespace-pre-line text-sm leading-relaxed">{state.insight.insight}</p>;
  } else {
    body = <p className="text-sm text-muted-foreground">{t('aiInsight.unavailable')}</p>;
  }
  return (
    <Section icon={Sparkles} title={t('aiInsight.title')} testId="insight-card">
      <div data-testid="insight-body">{body}</div>
    </Section>
  );
}

const WEEKDAY_KEYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

function DailyGrid({ report }: { report: WeeklyReport }) {
  const { t } = useTranslation();
  // The report lists only days with events; each is placed under its own weekday.
  const monday = parseLocalDate(report.weekStart);
  const byDate = new Map(report.dailyBreakdown.map((d) => [d.date, d]));
  const cells = WEEKDAY_KEYS.map((_, i) => (monday ? byDate.get(localDateText(addDays(monday, i))) : report.dailyBreakdown[i]) ?? null);
  return (
    <Section icon={Calendar} title={t('reports.dailyStats')} testId="daily-stats">
      <div className="grid grid-cols-7 gap-2 text-center">
        {WEEKDAY_KEYS.map((k) => (
          <div key={k} className="whitespace-nowrap text-xs text-muted-foreground">
            {t('reports.weekdayPrefix')}
            {t(`reports.weekday${k}`)}
          </div>
        ))}
        {cells.map((d, i) => (
          <div
            key={WEEKDAY_KEYS[i]}
            data-testid="daily-cell"
            className={cn(
              'rounded-xl px-1 py-3 text-xs font-medium tabular-nums',
              d && d.totalActiveSec > 0 ? 'bg-primary/15 text-primary' : 'bg-muted/40 text-muted-foreground',
            )}
          >
            {d ? formatDuration(d.totalActiveSec) : '–'}
          </div>
        ))}
      </div>
    </Section>
  );
}

export function WeeklyTab({ state }: { state: WeeklyState }) {
  const { t, i18n } = useTranslation();
  const locale = dateLocale(i18n.language);
  const pattern = t('common.dateFormatShort');
  const label = `${format(state.weekStart, pattern, { locale })} - ${format(addDays(state.weekStart, 6), pattern, { locale })}`;

  return (
    <div className="flex flex-col gap-4" data-testid="reports-weekly">
      <PeriodHeader
        testId="week"
        label={label}
        sub={String(state.weekStart.getFullYear())}
        onPrev={() => state.moveWeek(-1)}
        onNext={() => state.moveWeek(1)}
      />
      <ReportBody
        loading={state.loading}
        report={state.report}
        failed={state.failed}
        onRetry={state.retry}
        empty={{
          title: t('reports.noWeeklyData'),
          description: t('reports.noWeeklyDataDesc'),
          testId: 'weekly-empty',
        }}
      >
        {(r) => (
          <div className="flex flex-col gap-4" data-testid="weekly-report">
            <InsightCard state={state} />
            <div className="grid grid-cols-2 gap-3 @min-[40rem]:grid-cols-4">
              <StatCard icon={Clock} label={t('reports.totalActiveTime')} value={formatDuration(r.totalActiveSec)} testId="weekly-active" />
              <StatCard icon={Zap} accent label={t('reports.focusTime')} value={formatDuration(r.totalFocusSec)} testId="weekly-focus" />
              <StatCard icon={Target} label={t('reports.goalsCompleted')} value={r.goalsCompleted} testId="weekly-goals" />
              <StatCard icon={Trophy} label={t('reports.achievementsUnlocked')} value={r.achievementsUnlocked} testId="weekly-achievements" />
            </div>
            <ScoreCard icon={TrendingUp} title={t('reports.efficiencyScore')} score={r.productivityScore} testId="weekly-score">
              <div className="flex flex-wrap gap-x-6 gap-y-1 text-sm text-muted-foreground">
                <span>{t('reports.dailyAvgActive', { value: formatDuration(r.avgDailyActiveSec) })}</span>
                <span>{t('reports.dailyAvgFocus', { value: formatDuration(r.avgDailyFocusSec) })}</span>
              </div>
            </ScoreCard>
            <DailyGrid report={r} />
            {r.topApps.length > 0 && <AppRanking apps={r.topApps} />}
            <TopSites
              domains={state.domains}
              pages={state.pages}
              domainsTitle={t('reports.topWebsitesWeekly')}
              pagesTitle={t('reports.topPagesWeekly')}
              testIdPrefix="weekly"
            />
          </div>
        )}
      </ReportBody>
    </div>
  );
}
