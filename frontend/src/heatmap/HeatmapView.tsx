import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { format } from 'date-fns';
import { Award, Calendar, Clock, Flame, Target, TrendingUp, type LucideIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { EChart } from '@/components/charts/EChart';
import { useChartTheme } from '@/components/charts/chartPalette';
import { EmptyState, LoadError, Spinner } from '@/components/ui/feedback';
import { SegmentedControl } from '@/components/ui/segmented';
import { dateLocale } from '@/i18n';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { cn, formatDuration, localDateText } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';
import { CalendarGrid } from './CalendarGrid';
import {
  deriveDays, roundHalfUp, hourlyCells, hourlyRowDates, hourlyScaleMax, loadSpan, maxValue, parseDateKey, summarize,
  RANGE_DAYS, TIME_RANGES, type DayEntry, type Metric, type TimeRange, type ViewMode,
} from './heatmapData';
import { hourlyOption } from './hourlyOption';
import type { HeatmapDay } from './types';

function FigureCard({ icon: Icon, iconClass, label, children, testId }: {
  icon: LucideIcon;
  iconClass?: string;
  label: string;
  children: ReactNode;
  testId: string;
}) {
  return (
    <div className="surface flex items-center gap-3 p-4" data-testid={testId}>
      <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-muted/60">
        <Icon className={cn('h-5 w-5 text-primary', iconClass)} />
      </span>
      <div className="min-w-0">
        <div className="text-xs leading-tight text-muted-foreground">{label}</div>
        <div className="whitespace-nowrap text-lg font-semibold tabular-nums" data-testid={`${testId}-value`}>{children}</div>
      </div>
    </div>
  );
}

export function HeatmapView() {
  const { t } = useTranslation();
  const language = useUiStore((s) => s.language);
  const locale = useMemo(() => dateLocale(language), [language]);
  const theme = useChartTheme();
  // The day the view was opened: the span, the grid and the figures all end there.
  const [today] = useState(() => new Date());
  const todayKey = localDateText(today);
  const [data, setData] = useState<HeatmapDay[]>([]);
  const [loading, setLoading] = useState(true);
  // The last read failed: no figure or grid may pass that off as a year without activity.
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const restores = useRestoresImported();
  const [mode, setMode] = useState<ViewMode>('calendar');
  const [metric, setMetric] = useState<Metric>('active');
  const [range, setRange] = useState<TimeRange>('365d');
  const [selectedDate, setSelectedDate] = useState<string | null>(null);

  useEffect(() => {
    if (!isInDesktopShell()) {
      setLoading(false);
      return;
    }
    let alive = true;
    invoke<HeatmapDay[]>('get_heatmap_data', loadSpan(today))
      .then((list) => {
        if (!alive) return;
        setData(Array.isArray(list) ? list : []);
        setFailed(false);
      })
      .catch((e) => {
        console.error('[Heatmap] 获取热力图数据失败:', e);
        if (alive) setFailed(true);
      })
      .finally(() => {
        if (alive) setLoading(false);
      });
    return () => {
      alive = false;
    };
  }, [today, attempt, restores]);

  const retry = useCallback(() => {
    setLoading(true);
    setAttempt((n) => n + 1);
  }, []);

  const days = useMemo(() => deriveDays(data, metric), [data, metric]);
  const byDate = useMemo(() => new Map(days.map((d) => [d.date, d])), [days]);
  const summary = useMemo(() => summarize(days, today), [days, today]);
  const max = useMemo(() => maxValue(days), [days]);
  const rowDates = useMemo(() => hourlyRowDates(today), [today]);
  const cells = useMemo(() => hourlyCells(data, rowDates, metric), [data, rowDates, metric]);

  const long = (d: Date) => format(d, t('common.dateFormatWithWeekday'), { locale });
  const valueText = useCallback(
    (v: number) => (metric === 'active' ? t('heatmap.tooltipActive', { value: v }) : t('heatmap.tooltipEfficiency', { value: v })),
    [metric, t],
  );
  const rowLabels = useMemo(() => rowDates.map((d) => format(parseDateKey(d), 'M/d E', { locale })), [rowDates, locale]);
  const option = useMemo(
    () => hourlyOption(cells, rowLabels, hourlyScaleMax(cells), theme, valueText),
    [cells, rowLabels, theme, valueText],
  );

  const dayTip = (date: string, entry: DayEntry | undefined) => ({
    title: long(parseDateKey(date)),
    detail: entry ? valueText(entry.value) : t('heatmap.noData'),
  });

  const selected = selectedDate ? byDate.get(selectedDate) : undefined;
  const best = summary.bestDay;
  const bestText = (d: DayEntry) =>
    metric === 'active' ? formatDuration(d.activeSec) : `${roundHalfUp(d.productivity * 100)}%`;
  const change = summary.weekOverWeek;
  const hasData = days.length > 0;
  const unread = failed && !hasData;
  const [legendLow, legendHigh] = metric === 'active'
    ? [t('heatmap.legendLessActive'), t('heatmap.legendMoreActive')]
    : [t('heatmap.legendLowEfficiency'), t('heatmap.legendHighEfficiency')];

  return (
    // The view lays itself out by its own width: the sidebar takes a good part of the window's.
    // Beside a wide sidebar in the smallest window the paddings tighten, so that the year's
    // calendar, whose cells keep at least 8 px, still fits in its card.
    <div className="@container" data-testid="view-heatmap">
      <div className="flex flex-col gap-5 p-3 @2xl:p-6">
        <div className="flex flex-wrap items-center gap-3">
          <SegmentedControl<ViewMode>
            size="md"
            testId="heatmap-mode"
            value={mode}
            onChange={setMode}
            options={[
              { value: 'calendar', icon: Calendar, label: t('heatmap.calendarView') },
              { value: 'hourly', icon: Clock, label: t('heatmap.hourlyView') },
            ]}
          />
          <select
            data-testid="heatmap-range"
            aria-label={t('heatmap.timeRange')}
            value={range}
            onChange={(e) => setRange(e.target.value as TimeRange)}
            className="h-9 w-[120px] rounded-xl border border-border/60 bg-card/60 px-2 text-sm text-foreground outline-none focus:border-primary"
          >
            {TIME_RANGES.map((r) => (
              <option key={r} value={r}>{t(`heatmap.timeRange${r}`)}</option>
            ))}
          </select>
          <div className="ml-auto flex gap-2">
            {([['active', Clock, 'heatmap.metricActive'], ['productivity', Target, 'heatmap.metricProductivity']] as const).map(
              ([m, Icon, key]) => (
                <button
                  key={m}
                  type="button"
                  data-testid={`heatmap-metric-${m}`}
                  aria-pressed={metric === m}
                  onClick={() => setMetric(m)}
                  className={cn(
                    'inline-flex items-center gap-1.5 rounded-xl border px-3 py-1.5 text-sm transition-colors',
                    metric === m
                      ? 'border-primary bg-primary text-primary-foreground'
                      : 'border-border/60 bg-card/60 text-muted-foreground hover:text-foreground',
                  )}
                >
                  <Icon className="h-4 w-4" />
                  {t(key)}
                </button>
              ),
            )}
          </div>
        </div>

        {/* As many columns as the view's own width holds, not the window's. */}
        {!unread && <div className="grid grid-cols-[repeat(auto-fill,minmax(11.5rem,1fr))] gap-3">
          <FigureCard testId="heatmap-current-streak" icon={Flame} iconClass="text-orange-400" label={t('heatmap.currentStreak')}>
            {summary.currentStreak} {t('common.days', { count: summary.currentStreak })}
          </FigureCard>
          <FigureCard testId="heatmap-longest-streak" icon={Award} iconClass="text-yellow-400" label={t('heatmap.longestStreak')}>
            {summary.longestStreak} {t('common.days', { count: summary.longestStreak })}
          </FigureCard>
          <FigureCard testId="heatmap-total-active" icon={Clock} label={t('heatmap.totalActiveTime')}>
            {roundHalfUp(summary.totalActiveSec / 3600)} {t('common.hours', { count: roundHalfUp(summary.totalActiveSec / 3600) })}
          </FigureCard>
          <FigureCard testId="heatmap-avg-efficiency" icon={Target} iconClass="text-green-400" label={t('heatmap.avgEfficiency')}>
            {roundHalfUp(summary.avgEfficiency * 100)}%
          </FigureCard>
          <FigureCard testId="heatmap-active-days" icon={Calendar} iconClass="text-blue-400" label={t('heatmap.activeDays')}>
            {summary.activeDays}/{RANGE_DAYS[range]}
          </FigureCard>
          <FigureCard
            testId="heatmap-week-over-week"
            icon={TrendingUp}
            iconClass={change >= 0 ? 'text-green-400' : 'text-red-400'}
            label={t('heatmap.weekOverWeek')}
          >
            {change >= 0 ? '+' : ''}{roundHalfUp(change)}%
          </FigureCard>
        </div>}

        <section className="surface flex flex-col gap-4 p-3 @2xl:p-5" data-testid="heatmap-card">
          <header className="flex flex-wrap items-center gap-2">
            {mode === 'calendar' ? <Calendar className="h-5 w-5 text-primary" /> : <Clock className="h-5 w-5 text-primary" />}
            <h2 className="font-semibold">{t(mode === 'calendar' ? 'heatmap.activityCalendar' : 'heatmap.hourlyDistribution')}</h2>
            {best && (
              <span className="ml-auto rounded-full bg-muted/60 px-3 py-1 text-xs text-muted-foreground" data-testid="heatmap-best">
                {t('heatmap.bestRecord')}: {format(parseDateKey(best.date), t('common.dateFormatShort'), { locale })} - {bestText(best)}
              </span>
            )}
          </header>
          {loading ? (
            <Spinner className="py-16" iconClassName="h-6 w-6 text-primary" />
          ) : unread ? (
            <LoadError onRetry={retry} className="py-14" testId="heatmap-load-error" />
          ) : !hasData ? (
            <EmptyState icon={Flame} title={t('heatmap.noHeatmapData')} description={t('heatmap.noHeatmapDataHint')} className="py-14" testId="heatmap-empty" />
          ) : mode === 'calendar' ? (
            <>
              <CalendarGrid
                today={today}
                todayKey={todayKey}
                entries={byDate}
                maxValue={max}
                selectedDate={selectedDate}
                colors={theme.heatmap.denseRange}
                monthLabel={(d) => format(d, 'MMM', { locale })}
                weekdayLabel={(k) => t(`heatmap.weekdaysShort.${k}`)}
                tooltip={dayTip}
                label={t('heatmap.activityCalendar')}
                dayLabel={(date, entry) => t('a11y.heatmapDay', { date: dayTip(date, entry).title, value: dayTip(date, entry).detail })}
                onSelect={(date) => setSelectedDate((cur) => (cur === date ? null : date))}
              />
              {selected && (
                <div className="flex flex-wrap items-center gap-x-6 gap-y-1 rounded-xl bg-muted/40 px-4 py-3 text-sm" data-testid="heatmap-selected">
                  <span className="font-medium">{long(parseDateKey(selected.date))}</span>
                  <span>
                    <span className="text-muted-foreground">{t('heatmap.detailActive')}: </span>
                    {formatDuration(selected.activeSec)}
                  </span>
                  <span>
                    <span className="text-muted-foreground">{t('heatmap.detailFocus')}: </span>
                    {formatDuration(selected.focusSec)}
                  </span>
                  <span>
                    <span className="text-muted-foreground">{t('heatmap.detailEfficiency')}: </span>
                    {roundHalfUp(selected.productivity * 100)}%
                  </span>
                </div>
              )}
            </>
          ) : (
            <EChart option={option} className="h-[320px]" data-testid="heatmap-hourly" />
          )}
        </section>

        <div className="flex items-center justify-center gap-2 text-xs text-muted-foreground" data-testid="heatmap-legend">
          <span className="rounded-full bg-muted/60 px-2.5 py-1">{legendLow}</span>
          {theme.heatmap.denseRange.map((c, i) => (
            <span key={i} className="h-5 w-5 rounded" style={{ background: c }} />
          ))}
          <span className="rounded-full bg-muted/60 px-2.5 py-1">{legendHigh}</span>
        </div>
      </div>
    </div>
  );
}
