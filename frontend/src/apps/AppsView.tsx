import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { AppWindow, Minus, PencilLine, PieChart, TrendingUp, type LucideIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { AppIcon } from '@/components/AppIcon';
import { EChart } from '@/components/charts/EChart';
import { useChartTheme } from '@/components/charts/chartPalette';
import { EmptyState, Spinner } from '@/components/ui/feedback';
import { SegmentedControl } from '@/components/ui/segmented';
import { useCategoryDisplayName } from '@/classification/useCategoryDisplayName';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { useUiStore } from '@/stores/ui';
import { cn, formatDuration } from '@/lib/utils';
import { categoryRingOption, trendOption } from './appsCharts';
import { APP_LIMIT, PERIODS, appName, periodSpan, shareOf, shareText, totalSeconds, type Period } from './appsData';
import type { CategoryBreakdownItem, TopApp } from '@/reports/types';
import type { AppDayTrend, CategoryReport } from './types';

const PERIOD_KEYS: Record<Period, string> = { today: 'apps.today', week: 'apps.thisWeek', month: 'apps.thisMonth' };

function Panel({ icon: Icon, title, children, className, testId }: {
  icon: LucideIcon;
  title: ReactNode;
  children: ReactNode;
  className?: string;
  testId?: string;
}) {
  return (
    <section className={cn('surface flex min-w-0 flex-col gap-4 p-5', className)} data-testid={testId}>
      <header className="flex items-center gap-2">
        <Icon className="h-5 w-5 shrink-0 text-primary" />
        <h2 className="min-w-0 break-words font-semibold">{title}</h2>
      </header>
      {children}
    </section>
  );
}

/**
 * Loads the applications and categories of a period. Today's figures come
 * from the day's own queries; the week and the month from the range queries
 * from their first day to today.
 */
function periodQueries(period: Period, now: Date): { apps: () => Promise<TopApp[]>; categories: () => Promise<CategoryReport> } {
  const { startDate, endDate } = periodSpan(period, now);
  if (period === 'today') {
    return {
      apps: () => invoke<TopApp[]>('get_top_apps', { date: endDate, limit: APP_LIMIT }),
      categories: () => invoke<CategoryReport>('get_daily_summary', { date: endDate }),
    };
  }
  return {
    apps: () => invoke<TopApp[]>('get_top_apps_range', { startDate, endDate, limit: APP_LIMIT }),
    categories: () => invoke<CategoryReport>('get_custom_range_report', { startDate, endDate }),
  };
}

export function AppsView() {
  const { t } = useTranslation();
  const theme = useChartTheme();
  const categoryName = useCategoryDisplayName();
  const [period, setPeriod] = useState<Period>('today');
  const [apps, setApps] = useState<TopApp[]>([]);
  const [categories, setCategories] = useState<CategoryBreakdownItem[]>([]);
  const [selected, setSelected] = useState<string | null>(null);
  const [trend, setTrend] = useState<AppDayTrend[]>([]);
  const [loading, setLoading] = useState(true);
  const [trendLoading, setTrendLoading] = useState(false);
  // Each load and each trend request is numbered; only the answers of the
  // latest one are kept, so a slow older answer cannot replace a newer one.
  const loadSeq = useRef(0);
  const trendSeq = useRef(0);
  const restores = useRestoresImported();

  useEffect(() => {
    const seq = ++loadSeq.current;
    const current = () => seq === loadSeq.current;
    if (!isInDesktopShell()) {
      setLoading(false);
      return;
    }
    setLoading(true);
    void (async () => {
      try {
        const calls = periodQueries(period, new Date());
        const list = await calls.apps();
        if (!current()) return;
        setApps(Array.isArray(list) ? list : []);
        const report = await calls.categories();
        if (!current()) return;
        setCategories(Array.isArray(report?.categoryBreakdown) ? report.categoryBreakdown : []);
      } catch (e) {
        if (current()) console.error('获取应用统计失败:', e);
      } finally {
        if (current()) setLoading(false);
      }
    })();
  }, [period, restores]);

  useEffect(() => {
    const seq = ++trendSeq.current;
    if (!selected || !isInDesktopShell()) {
      setTrend([]);
      setTrendLoading(false);
      return;
    }
    setTrendLoading(true);
    invoke<AppDayTrend[]>('get_app_weekly_trend', { appId: selected })
      .then((list) => {
        if (seq === trendSeq.current) setTrend(Array.isArray(list) ? list : []);
      })
      .catch((e) => {
        if (seq !== trendSeq.current) return;
        console.error('获取周趋势失败:', e);
        setTrend([]);
      })
      .finally(() => {
        if (seq === trendSeq.current) setTrendLoading(false);
      });
  }, [selected, restores]);

  const total = totalSeconds(apps);
  const ringOption = useMemo(() => categoryRingOption(categories, categoryName, theme), [categories, categoryName, theme]);
  const lineOption = useMemo(() => trendOption(trend, theme, t('common.minutes')), [trend, theme, t]);
  const selectedApp = selected ? apps.find((a) => a.appId === selected) : undefined;
  const trendTitle = selected ? t('apps.weekTrendFor', { name: selectedApp?.displayName || selected }) : t('apps.weekTrend');

  return (
    // Columns by the page's own width, not the window's: the sidebar takes a good part of it.
    <div className="@container flex flex-col gap-5 p-6" data-testid="view-apps">
      <div className="flex flex-wrap items-center gap-3">
        <SegmentedControl<Period>
          size="md"
          testId="apps-period"
          optionClassName="px-4"
          value={period}
          onChange={setPeriod}
          options={PERIODS.map((p) => ({ value: p, label: t(PERIOD_KEYS[p]) }))}
        />
        <span className="ml-auto rounded-full border border-border/60 bg-card/60 px-3 py-1 text-sm" data-testid="apps-total">
          <span className="text-muted-foreground">{t('apps.totalDuration')} </span>
          <span className="font-semibold tabular-nums">{formatDuration(total)}</span>
        </span>
      </div>

      <div className="grid grid-cols-1 gap-5 @4xl:grid-cols-3">
        <Panel icon={AppWindow} title={t('apps.appUsageStats')} className="@4xl:col-span-2" testId="apps-list-card">
          {loading ? (
            <Spinner className="flex-1 py-12" iconClassName="h-6 w-6 text-primary" />
          ) : apps.length === 0 ? (
            <EmptyState icon={AppWindow} title={t('apps.noAppData')} description={t('apps.noAppDataHint')} className="py-16" testId="apps-empty" />
          ) : (
            <div className="-mx-2 h-[500px] overflow-y-auto px-2" data-testid="apps-list">
              <div className="flex flex-col gap-1.5">
                {apps.map((app, i) => {
                  const name = appName(app);
                  const isSelected = app.appId === selected;
                  return (
                    // A click anywhere on the row chooses the application; for the
                    // keyboard and screen readers, its name is the button that does.
                    <div
                      key={app.appId}
                      data-testid={`apps-row-${app.appId}`}
                      data-selected={isSelected}
                      onClick={() => setSelected(app.appId)}
                      className={cn(
                        'flex cursor-pointer items-center gap-3 rounded-xl border-l-4 border-transparent px-3 py-2.5 transition-colors hover:bg-muted/40',
                        isSelected && 'border-primary bg-primary/10 hover:bg-primary/10',
                      )}
                    >
                      <span className="w-7 shrink-0 text-xs font-medium tabular-nums text-muted-foreground">#{i + 1}</span>
                      <AppIcon iconPath={app.iconPath} appName={name} size={32} />
                      <button
                        type="button"
                        className="block min-w-0 flex-1 text-left"
                        aria-pressed={isSelected}
                        data-testid="app-choose"
                        onClick={(e) => {
                          e.stopPropagation();
                          setSelected(app.appId);
                        }}
                      >
                        <span className="block truncate text-sm font-medium" title={name}>
                          {name}
                        </span>
                        <span className="block truncate text-xs text-muted-foreground" title={app.processName}>
                          {app.processName}
                        </span>
                        <span className="mt-1.5 block h-1.5 overflow-hidden rounded-full bg-muted/60">
                          <span className="block h-full rounded-full bg-primary" style={{ width: `${shareOf(app.totalSeconds, total)}%` }} />
                        </span>
                      </button>
                      <div className="w-20 shrink-0 text-right">
                        <div className="text-sm font-semibold tabular-nums">{formatDuration(app.totalSeconds)}</div>
                        <div className="text-xs tabular-nums text-muted-foreground" data-testid="apps-share">{shareText(app.totalSeconds, total)}%</div>
                      </div>
                      <div className="flex w-12 shrink-0 items-center justify-end gap-0.5 text-xs" style={{ color: theme.axis.text }}>
                        <Minus className="h-3.5 w-3.5" />
                        0%
                      </div>
                      <button
                        type="button"
                        aria-label={t('timeline.editCategory')}
                        data-testid="apps-edit-category"
                        onClick={(e) => {
                          e.stopPropagation();
                          useUiStore.getState().openCategoryFor(app.appId);
                        }}
                        onKeyDown={(e) => e.stopPropagation()}
                        className="flex h-8 w-8 shrink-0 items-center justify-center rounded-lg text-muted-foreground hover:bg-muted/60 hover:text-foreground"
                      >
                        <PencilLine className="h-4 w-4" />
                      </button>
                    </div>
                  );
                })}
              </div>
            </div>
          )}
        </Panel>

        <div className="flex min-w-0 flex-col gap-5">
          <Panel icon={PieChart} title={t('apps.categoryBreakdown')} testId="apps-categories">
            {categories.length > 0 ? (
              <EChart option={ringOption} className="h-[220px]" data-testid="apps-category-chart" />
            ) : (
              <div className="py-10 text-center text-sm text-muted-foreground">{t('apps.noCategoryData')}</div>
            )}
          </Panel>
          <Panel icon={TrendingUp} title={trendTitle} testId="apps-trend">
            {!selected ? (
              <div className="py-10 text-center text-sm text-muted-foreground">{t('apps.selectAppForTrend')}</div>
            ) : trendLoading ? (
              <Spinner className="flex-1 py-12" iconClassName="h-6 w-6 text-primary" />
            ) : (
              <EChart option={lineOption} className="h-[160px]" data-testid="apps-trend-chart" />
            )}
          </Panel>
        </div>
      </div>
    </div>
  );
}
