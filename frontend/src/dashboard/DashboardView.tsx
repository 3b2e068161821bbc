import { useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import {
  AlertTriangle, AppWindow, Clock, Coffee, FileText, Globe, Info, ShieldAlert, ShieldOff, Target, TrendingUp,
  type LucideIcon,
} from 'lucide-react';
import { AppIcon } from '@/components/AppIcon';
import { DomainFavicon } from '@/components/DomainFavicon';
import { EChart } from '@/components/charts/EChart';
import { categoryShades, chartTheme, rankColor } from '@/components/charts/chartPalette';
import { useChartColors } from '@/components/charts/chartTheme';
import { Card, CardContent, CardHeader, CardTitle } from '@/components/ui/card';
import { EmptyState, LoadError, Spinner } from '@/components/ui/feedback';
import { Pill, SegmentedControl } from '@/components/ui/segmented';
import { useCategoryDisplayName } from '@/classification/useCategoryDisplayName';
import { format } from 'date-fns';
import { dateLocale } from '@/i18n';
import { formatDuration, localDateText } from '@/lib/utils';
import { isBlacklistedDomain, siteCategory } from '@/reports/siteAnalysis';
import { useUiStore } from '@/stores/ui';
import { activityChartOption, categoryChartOption, efficiency, formatPercent, mostlyUnclassified, topCount } from './dashboardLogic';
import type { PermissionStatus } from '@/settings/types';
import { useDashboardData } from './useDashboardData';

type HourMode = 'active' | 'idle';

function PermissionNotice({ onOpenSettings, onRefresh }: { onOpenSettings: () => void; onRefresh: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="flex min-h-full items-center justify-center p-6" data-testid="permission-notice">
      <div className="surface flex w-full max-w-lg flex-col items-center gap-4 p-8 text-center">
        <div className="flex h-16 w-16 items-center justify-center rounded-2xl bg-amber-500/15">
          <ShieldAlert className="h-8 w-8 text-amber-500" />
        </div>
        <div className="font-serif text-3xl font-semibold italic tracking-[0.08em]">Dayweaver</div>
        <h2 className="text-xl font-semibold">{t('dashboard.needPermission')}</h2>
        <p className="text-sm text-muted-foreground">{t('dashboard.permissionDesc')}</p>
        <div className="w-full rounded-2xl border border-amber-500/30 bg-amber-500/10 p-4 text-left text-sm">
          <div className="mb-2 flex items-center gap-2 font-medium">
            <AlertTriangle className="h-4 w-4 text-amber-500" />
            {t('dashboard.permissionStepsTitle')}
          </div>
          <ol className="list-decimal space-y-1 pl-6 text-muted-foreground">
            {[1, 2, 3, 4].map((n) => (
              <li key={n}>{t(`dashboard.permissionStep${n}`)}</li>
            ))}
          </ol>
        </div>
        <div className="flex flex-wrap justify-center gap-2">
          <button type="button" onClick={onOpenSettings} className="rounded-xl bg-primary px-4 py-2 text-sm font-medium text-primary-foreground hover:opacity-90">
            {t('dashboard.openSettings')}
          </button>
          <button type="button" onClick={onRefresh} className="rounded-xl border border-border/60 px-4 py-2 text-sm hover:bg-muted/50">
            {t('dashboard.refreshPermission')}
          </button>
        </div>
      </div>
    </div>
  );
}

function StatCard({
  icon: Icon, label, value, info, testId, children,
}: {
  icon: LucideIcon;
  label: string;
  value: string;
  info?: string;
  testId: string;
  children: ReactNode;
}) {
  return (
    <Card className="flex flex-col gap-3 p-5" data-testid={testId}>
      <div className="flex items-center justify-between text-sm text-muted-foreground">
        <span className="inline-flex items-center gap-1.5">
          {label}
          {info && (
            <span className="group/info relative inline-flex">
              <Info className="h-3.5 w-3.5 cursor-help" aria-label={info} />
              <span className="pointer-events-none absolute left-1/2 top-full z-50 mt-2 w-64 -translate-x-1/2 rounded-lg bg-popover px-3 py-2 text-xs text-popover-foreground opacity-0 shadow-lg group-hover/info:opacity-100">
                {info}
              </span>
            </span>
          )}
        </span>
        <span className="flex h-8 w-8 items-center justify-center rounded-xl bg-primary/10">
          <Icon className="h-4 w-4 text-primary" />
        </span>
      </div>
      <div className="text-3xl font-semibold tracking-tight" data-testid={`${testId}-value`}>
        {value}
      </div>
      <div>{children}</div>
    </Card>
  );
}

function RankingCard({
  icon: Icon, title, count, testId, children,
}: {
  icon: LucideIcon;
  title: string;
  count: number;
  testId: string;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <Card data-testid={testId}>
      <CardHeader className="flex-row items-center justify-between gap-2 pb-4">
        <CardTitle className="flex items-center gap-2 text-base">
          <Icon className="h-4 w-4 text-primary" />
          {title}
        </CardTitle>
        <Pill>{t('dashboard.topN', { count })}</Pill>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">{children}</CardContent>
    </Card>
  );
}

function RankRow({ rank, color, children, testId }: { rank: number; color: string; children: ReactNode; testId?: string }) {
  return (
    <div
      className="flex items-center gap-3 rounded-xl border-l-[3px] bg-background/40 px-3 py-2"
      style={{ borderLeftColor: color }}
      data-testid={testId}
    >
      <span className="w-6 shrink-0 text-xs font-semibold text-muted-foreground">#{rank}</span>
      {children}
    </div>
  );
}

export function DashboardView() {
  const { t, i18n } = useTranslation();
  const data = useDashboardData();
  const theme = useUiStore((s) => s.theme);
  const selectedDate = useUiStore((s) => s.selectedDate);
  const recordUrl = useUiStore((s) => s.settings.recordUrl);
  const blacklist = useUiStore((s) => s.settings.blacklistedDomains);
  const setCurrentView = useUiStore((s) => s.setCurrentView);
  const setSettingsTab = useUiStore((s) => s.setSettingsTab);
  const displayName = useCategoryDisplayName();
  const themeTokens = useChartColors();
  const [mode, setMode] = useState<HourMode>('active');

  // Rebuilt when the shell applies a new theme, whose primary hue the colours follow.
  const ct = useMemo(() => chartTheme(theme), [theme, themeTokens]);
  const categories = useMemo(() => {
    const shades = categoryShades(theme, data.categoryStats.length);
    return data.categoryStats.map((c, i) => ({
      id: c.categoryId,
      name: displayName(c),
      percentage: c.percentage ?? 0,
      color: shades[i],
    }));
  }, [data.categoryStats, displayName, theme, themeTokens]);

  const activityOption = useMemo(() => activityChartOption(ct, data.hourlyStats, mode, t), [ct, data.hourlyStats, mode, t]);
  const categoryOption = useMemo(
    () => categoryChartOption(ct, categories.map((c) => ({ name: c.name, value: c.percentage, color: c.color })), t('common.noData')),
    [ct, categories, t],
  );

  const permission: PermissionStatus | null = data.permissionStatus;
  if (permission && !permission.accessibility && permission.platform !== 'browser') {
    return (
      <div className="h-full" data-testid="view-dashboard">
        <PermissionNotice onOpenSettings={() => setCurrentView('settings')} onRefresh={() => void data.refresh()} />
      </div>
    );
  }

  // The figures are the selected date's: under another date they must not read "Today".
  const today = localDateText(selectedDate) === localDateText(new Date());
  const dateText = format(selectedDate, t('common.dateFormatShort'), { locale: dateLocale(i18n.language) });
  // A failed summary leaves figures of no date on screen: they are not shown as the selected date's.
  const failed = data.error !== null;
  const figure = (text: string) => (failed ? '—' : text);
  const loadError = (testId: string) => <LoadError size="sm" onRetry={data.retry} testId={testId} />;
  const eff = efficiency(data.todayTotalSec, data.todayFocusSec);
  const apps = data.topApps.slice(0, 5);
  const domains = data.domainStats.slice(0, 5);
  const pages = data.pageStats.slice(0, 5);
  const urlDisabled = (
    <EmptyState size="sm" icon={ShieldOff} title={t('dashboard.urlTrackingDisabled')} description={t('dashboard.urlTrackingDisabledHint')} />
  );

  return (
    // The page splits into columns by its own width: the sidebar takes a good part of the window's.
    <div className="@container flex flex-col gap-6 p-6" data-testid="view-dashboard">
      {data.loading && <Spinner label={t('common.loading')} className="py-0" />}

      {mostlyUnclassified(data.categoryStats) && (
        <div
          className="flex flex-wrap items-center gap-3 rounded-2xl border border-amber-500/30 bg-amber-500/10 px-4 py-3 text-sm"
          data-testid="unclassified-hint"
        >
          <Info className="h-4 w-4 shrink-0 text-amber-600 dark:text-amber-400" aria-hidden="true" />
          <span className="min-w-0 flex-1">{t('dashboard.unclassifiedHint')}</span>
          <button
            type="button"
            className="shrink-0 rounded-xl border border-border/60 px-3 py-1.5 font-medium hover:bg-muted/50"
            onClick={() => {
              setSettingsTab('categories');
              setCurrentView('settings');
            }}
          >
            {t('dashboard.unclassifiedAction')}
          </button>
        </div>
      )}

      <div className="grid grid-cols-1 gap-4 @lg:grid-cols-2 @4xl:grid-cols-4">
        <StatCard icon={Clock} label={today ? t('dashboard.todayLabel') : dateText} value={figure(formatDuration(data.todayTotalSec))} testId="card-active">
          <Pill>{t('dashboard.activeTime')}</Pill>
        </StatCard>
        <StatCard icon={Target} label={t('dashboard.depth')} value={figure(formatDuration(data.todayFocusSec))} testId="card-focus">
          <Pill>{t('dashboard.focusTimeLabel')}</Pill>
        </StatCard>
        <StatCard icon={Coffee} label={t('dashboard.interval')} value={figure(formatDuration(data.todayIdleSec))} testId="card-idle">
          <Pill>{t('dashboard.idleTime')}</Pill>
        </StatCard>
        <StatCard
          icon={TrendingUp}
          label={t('dashboard.efficiencyIndex')}
          info={t('dashboard.efficiencyTooltip')}
          value={figure(eff.text)}
          testId="card-efficiency"
        >
          <div className="h-2 w-full overflow-hidden rounded-full bg-muted/60">
            <div className="h-full rounded-full bg-primary" style={{ width: `${failed ? 0 : eff.bar}%` }} data-testid="efficiency-bar" />
          </div>
        </StatCard>
      </div>

      <div className="grid grid-cols-1 gap-4 @4xl:grid-cols-3">
        <Card className="@4xl:col-span-2" data-testid="activity-card">
          <CardHeader className="flex-row items-start justify-between gap-4 pb-2">
            <div className="flex flex-col gap-1">
              <span className="text-xs uppercase tracking-[0.2em] text-muted-foreground">{t('dashboard.realTimeRhythm')}</span>
              <CardTitle className="text-lg">{today ? t('dashboard.todayActivity') : t('dashboard.dateActivity', { date: dateText })}</CardTitle>
            </div>
            <SegmentedControl<HourMode>
              value={mode}
              onChange={setMode}
              testId="hour-mode"
              options={[
                { value: 'active', label: t('dashboard.workTime'), icon: Target },
                { value: 'idle', label: t('dashboard.restTime'), icon: Coffee },
              ]}
            />
          </CardHeader>
          <CardContent>
            {failed ? (
              <LoadError onRetry={data.retry} className="h-[300px]" testId="activity-load-error" />
            ) : (
              <EChart option={activityOption} className="h-[300px]" data-testid="activity-chart" />
            )}
          </CardContent>
        </Card>

        <Card data-testid="category-card">
          <CardHeader className="pb-2">
            <CardTitle className="text-lg">{t('dashboard.categoryBreakdown')}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            {failed ? (
              loadError('category-load-error')
            ) : (
              <EChart option={categoryOption} className="h-[220px]" data-testid="category-chart" />
            )}
            {failed ? null : categories.length === 0 ? (
              <p className="text-center text-sm text-muted-foreground">{t('dashboard.noCategoryData')}</p>
            ) : (
              <ul className="flex flex-col gap-1.5 text-sm">
                {categories.map((c) => (
                  <li key={c.id} className="flex items-center gap-2" data-testid={`category-row-${c.id}`}>
                    <span className="h-2.5 w-2.5 shrink-0 rounded-full" style={{ backgroundColor: c.color }} />
                    <span className="line-clamp-2 min-w-0 flex-1 break-words" title={c.name}>
                      {c.name}
                    </span>
                    <span className="tabular-nums text-muted-foreground">{formatPercent(c.percentage)}</span>
                  </li>
                ))}
              </ul>
            )}
          </CardContent>
        </Card>
      </div>

      <div className="grid grid-cols-1 gap-4 @4xl:grid-cols-2">
        <RankingCard icon={AppWindow} title={t('dashboard.appRanking')} count={topCount(apps.length)} testId="app-ranking">
          {failed ? (
            loadError('app-ranking-load-error')
          ) : apps.length === 0 ? (
            <EmptyState size="sm" icon={AppWindow} title={t('dashboard.noAppData')} description={t('dashboard.noAppDataHint')} />
          ) : (
            apps.map((a, i) => {
              const name = a.displayName || a.processName;
              return (
                <RankRow key={a.appId} rank={i + 1} color={rankColor(theme, i)} testId="app-entry">
                  <AppIcon iconPath={a.iconPath} appName={name} size={32} />
                  <span className="line-clamp-2 min-w-0 flex-1 break-words text-sm font-medium" title={name}>
                    {name}
                  </span>
                  <span className="shrink-0 text-xs tabular-nums text-muted-foreground">
                    {formatDuration(a.totalSeconds)} · {formatPercent(a.percentage)}
                  </span>
                </RankRow>
              );
            })
          )}
        </RankingCard>

        <RankingCard icon={Globe} title={t('dashboard.topWebsites')} count={topCount(domains.length)} testId="website-ranking">
          {!recordUrl
            ? urlDisabled
            : data.domainsFailed
              ? loadError('website-load-error')
            : domains.length === 0
              ? <EmptyState size="sm" icon={Globe} title={t('dashboard.noWebsiteData')} description={t('dashboard.noWebsiteDataHint')} />
              : domains.map((d, i) => {
                  const category = siteCategory(d.urlDomain);
                  return (
                    <RankRow key={d.urlDomain} rank={i + 1} color={rankColor(theme, i)} testId="website-entry">
                      <DomainFavicon domain={d.urlDomain} size={20} />
                      <span className="line-clamp-2 min-w-0 flex-1 text-sm font-medium wrap-anywhere" title={d.urlDomain}>
                        {d.urlDomain}
                      </span>
                      {isBlacklistedDomain(d.urlDomain, blacklist) && (
                        <ShieldOff className="h-4 w-4 shrink-0 text-muted-foreground" data-testid="blacklisted" role="img" aria-label={t('a11y.blacklisted')} />
                      )}
                      {category && (
                        <span
                          data-testid="site-category"
                          className="min-w-0 max-w-[40%] truncate rounded-full px-2 py-0.5 text-xs"
                          style={{ backgroundColor: `${category.color}33` }}
                          title={displayName(category)}
                        >
                          {displayName(category)}
                        </span>
                      )}
                      <span className="shrink-0 text-xs tabular-nums text-muted-foreground">{formatDuration(d.durationSeconds)}</span>
                    </RankRow>
                  );
                })}
        </RankingCard>

        <RankingCard icon={Globe} title={t('dashboard.topPages')} count={topCount(pages.length)} testId="page-ranking">
          {!recordUrl
            ? urlDisabled
            : data.pagesFailed
              ? loadError('page-load-error')
            : pages.length === 0
              ? <EmptyState size="sm" icon={FileText} title={t('dashboard.noPageData')} description={t('dashboard.noPageDataHint')} />
              : pages.map((p, i) => (
                  <RankRow key={`${p.urlDomain}\u0000${p.pageTitle}`} rank={i + 1} color={rankColor(theme, i)} testId="page-entry">
                    <DomainFavicon domain={p.urlDomain} size={20} />
                    <div className="min-w-0 flex-1">
                      <div className="line-clamp-2 break-words text-sm font-medium" title={p.pageTitle}>
                        {p.pageTitle}
                      </div>
                      <div className="line-clamp-2 text-xs text-muted-foreground wrap-anywhere" title={p.urlDomain}>
                        {p.urlDomain}
                      </div>
                    </div>
                    <span className="shrink-0 text-xs tabular-nums text-muted-foreground">{formatDuration(p.durationSeconds)}</span>
                  </RankRow>
                ))}
        </RankingCard>
      </div>
    </div>
  );
}
