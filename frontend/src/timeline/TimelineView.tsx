import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { format } from 'date-fns';
import { ChevronDown, ChevronUp, Clock, Maximize2, X } from 'lucide-react';
import { AppIcon } from '@/components/AppIcon';
import { useChartColors } from '@/components/charts/chartTheme';
import { Card, CardContent, CardHeader, CardTitle } from '@/components/ui/card';
import { EmptyState, LoadError, Spinner } from '@/components/ui/feedback';
import { SegmentedControl } from '@/components/ui/segmented';
import { useDialogFocus } from '@/components/ui/dialogFocus';
import { useCategoryDisplayName } from '@/classification/useCategoryDisplayName';
import { appColor, chartTheme } from '@/components/charts/chartPalette';
import { dateLocale } from '@/i18n';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { localDateText } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';
import {
  appKey, buildSlots, DEFAULT_GRANULARITY, hourlyAggregation, TIMELINE_GRANULARITIES, type GranularityKey,
} from './slots';
import { TimelineStrip } from './TimelineStrip';
import type { TimelineItem } from './types';

type DetailMode = 'segments' | 'hourlyApp';

const clock = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? '--:--' : format(d, 'HH:mm');
};

function GranularityTabs({ value, onChange, testId }: { value: GranularityKey; onChange: (g: GranularityKey) => void; testId: string }) {
  const { t } = useTranslation();
  return (
    <SegmentedControl<GranularityKey>
      value={value}
      onChange={onChange}
      testId={testId}
      options={TIMELINE_GRANULARITIES.map((g) => ({ value: g.key, label: t(`timeline.granularity${g.key}`) }))}
    />
  );
}

/**
 * Loads the events of the selected date. An answer is applied only while its
 * date is still selected and it is the newest request, so stepping through
 * days quickly never leaves an older day's events on screen.
 */
function useTimelineEvents(): { events: TimelineItem[]; eventsDate: string; loading: boolean; unread: boolean; retry: () => void } {
  const selectedDate = useUiStore((s) => s.selectedDate);
  const [loaded, setLoaded] = useState<{ events: TimelineItem[]; date: string }>(() => ({ events: [], date: localDateText(selectedDate) }));
  const [loading, setLoading] = useState(true);
  // The date whose newest read failed, if any.
  const [failedDate, setFailedDate] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const restores = useRestoresImported();
  const last = useRef(0);
  const date = localDateText(selectedDate);

  useEffect(() => {
    if (!isInDesktopShell()) {
      setLoading(false);
      return;
    }
    const ticket = ++last.current;
    let active = true;
    const current = () => active && ticket === last.current && localDateText(useUiStore.getState().selectedDate) === date;
    invoke<TimelineItem[] | null>('get_timeline', { date })
      .then((items) => {
        if (!current()) return;
        setLoaded({ events: items ?? [], date });
        setFailedDate(null);
      })
      .catch((e) => {
        console.error('获取时间线失败:', e);
        if (current()) setFailedDate(date);
      })
      .finally(() => {
        if (active && ticket === last.current) setLoading(false);
      });
    return () => {
      active = false;
    };
  }, [date, attempt, restores]);

  const retry = useCallback(() => {
    setLoading(true);
    setAttempt((n) => n + 1);
  }, []);

  // A failed read leaves what was shown of the same day; it never passes for an empty day.
  const unread = failedDate === date && (loaded.date !== date || loaded.events.length === 0);
  return { events: unread ? [] : loaded.events, eventsDate: loaded.date, loading, unread, retry };
}

/** Rows of the detail list built at first, and added each time its end comes near. */
export const ROWS_STEP = 100;

export function TimelineView() {
  const { t, i18n } = useTranslation();
  const theme = useUiStore((s) => s.theme);
  const selectedDate = useUiStore((s) => s.selectedDate);
  const themeTokens = useChartColors();
  const categoryName = useCategoryDisplayName();
  // Minutes on the strip are counted from the midnight of the day the events were loaded for.
  const { events, eventsDate, loading, unread, retry } = useTimelineEvents();
  const [granularity, setGranularity] = useState<GranularityKey>(DEFAULT_GRANULARITY);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [mode, setMode] = useState<DetailMode>('segments');
  const [fullscreen, setFullscreen] = useState(false);

  // Recomputed when the shell applies a new theme too, since colours follow its primary hue.
  const ct = useMemo(() => chartTheme(theme), [theme, themeTokens]);
  const colorOf = useMemo(() => {
    const cache = new Map<string, string>();
    return (id: string) => {
      let c = cache.get(id);
      if (c === undefined) cache.set(id, (c = appColor(theme, id)));
      return c;
    };
  }, [theme, themeTokens]);
  const slots = useMemo(
    () => buildSlots(events, granularity, eventsDate, { idle: ct.series.idle, app: colorOf }),
    [events, granularity, eventsDate, ct, colorOf],
  );
  const hours = useMemo(() => hourlyAggregation(events), [events]);
  const latestFirst = useMemo(() => [...events].reverse(), [events]);
  // A busy day holds thousands of events; the list is built as it is scrolled
  // rather than all at once, which took seconds.
  const [rowsShown, setRowsShown] = useState(ROWS_STEP);
  useEffect(() => setRowsShown(ROWS_STEP), [events]);
  const onListScroll = useCallback((e: React.UIEvent<HTMLDivElement>) => {
    const el = e.currentTarget;
    if (el.scrollTop + el.clientHeight >= el.scrollHeight - 600) setRowsShown((n) => n + ROWS_STEP);
  }, []);

  const closeFullscreen = useCallback(() => setFullscreen(false), []);
  const dialog = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog, undefined, fullscreen);
  useEffect(() => {
    if (!fullscreen) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && closeFullscreen();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [fullscreen, closeFullscreen]);

  return (
    // Columns by the page's own width, not the window's: the sidebar takes a good part of it.
    <div className="@container flex flex-col gap-6 p-6" data-testid="view-timeline">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <GranularityTabs value={granularity} onChange={setGranularity} testId="granularity" />
        <button
          type="button"
          onClick={() => setFullscreen(true)}
          className="inline-flex items-center gap-2 rounded-xl border border-border/60 bg-card/60 px-3 py-1.5 text-sm hover:bg-muted/50"
          data-testid="timeline-fullscreen"
        >
          <Maximize2 className="h-4 w-4" />
          {t('timeline.fullscreen')}
        </button>
      </div>

      <Card>
        <CardHeader className="pb-4">
          <CardTitle className="text-lg">{t('timeline.visualTimeline')}</CardTitle>
        </CardHeader>
        <CardContent>
          {unread && !loading ? (
            <LoadError size="sm" onRetry={retry} testId="timeline-strip-load-error" />
          ) : (
            <TimelineStrip slots={slots} granularity={granularity} idleColor={ct.series.idle} />
          )}
        </CardContent>
      </Card>

      <Card data-testid="timeline-details">
        <CardHeader className="flex-row items-center justify-between gap-4 pb-4">
          <CardTitle className="text-lg">{t('timeline.activityDetails')}</CardTitle>
          <SegmentedControl<DetailMode>
            value={mode}
            onChange={setMode}
            testId="detail-mode"
            options={[
              { value: 'segments', label: t('timeline.detailSegments') },
              { value: 'hourlyApp', label: t('timeline.detailHourlyApp') },
            ]}
          />
        </CardHeader>
        <CardContent>
          {loading ? (
            <Spinner />
          ) : unread ? (
            <LoadError size="sm" onRetry={retry} testId="timeline-load-error" />
          ) : events.length === 0 ? (
            <EmptyState size="sm" icon={Clock} title={t('timeline.noActivityRecord')} description={t('timeline.noActivityHint')} />
          ) : (
            // The list scrolls in its own box: a tab stop of its own, so that the keyboard can scroll
            // it too (the hours hold nothing else the keyboard could reach), named after what it lists.
            <div
              className="h-[430px] overflow-y-auto rounded-xl pr-1 focus-visible:outline-2 focus-visible:outline-offset-4 focus-visible:outline-ring"
              tabIndex={0}
              role="region"
              aria-label={t(mode === 'segments' ? 'timeline.segmentsRegion' : 'timeline.hourlyRegion')}
              data-testid="timeline-detail-list"
              onScroll={mode === 'segments' ? onListScroll : undefined}
            >
              {mode === 'segments' ? (
                <ul className="flex flex-col gap-2">
                  {latestFirst.slice(0, rowsShown).map((item) => {
                    const open = expanded === item.id;
                    const name = item.appInfo.displayName || item.appInfo.processName;
                    const seconds = Math.floor((new Date(item.end).getTime() - new Date(item.start).getTime()) / 1000);
                    return (
                      <li key={item.id} className="rounded-xl border border-border/40 bg-background/40" data-testid="timeline-event">
                        <button
                          type="button"
                          className="flex w-full items-center gap-3 px-3 py-2.5 text-left"
                          onClick={() => setExpanded(open ? null : item.id)}
                          aria-expanded={open}
                        >
                          <span
                            className="h-10 w-1 shrink-0 rounded-full"
                            style={{ backgroundColor: item.isIdle ? ct.series.idle : colorOf(appKey(item.appInfo)) }}
                          />
                          <AppIcon iconPath={item.appInfo.iconPath} appName={name} size={32} />
                          <div className="min-w-0 flex-1">
                            <div className="flex flex-wrap items-center gap-2">
                              <span className="text-xs tabular-nums text-muted-foreground">
                                {clock(item.start)} - {clock(item.end)}
                              </span>
                              <span className="min-w-0 truncate text-sm font-medium" title={item.isIdle ? t('timeline.idle') : name}>
                                {item.isIdle ? t('timeline.idle') : name}
                              </span>
                              {item.category && (
                                <span
                                  className="rounded-full px-2 py-0.5 text-[11px] text-white"
                                  style={{ backgroundColor: item.category.color }}
                                >
                                  {categoryName(item.category)}
                                </span>
                              )}
                            </div>
                            {item.title && (
                              <div className="truncate text-xs text-muted-foreground" title={item.title}>
                                {item.title}
                              </div>
                            )}
                            {item.domain && (
                              <div className="truncate text-xs text-muted-foreground" title={item.domain}>
                                {item.domain}
                              </div>
                            )}
                          </div>
                          <div className="shrink-0 text-right text-xs">
                            <div className="tabular-nums">{`${seconds}${t('timeline.secondsUnit')}`}</div>
                            <div className="text-muted-foreground">
                              {t('timeline.efficiencyLabel', { value: Math.round((item.productivityScore ?? 0) * 100) })}
                            </div>
                          </div>
                          {open ? <ChevronUp className="h-4 w-4 shrink-0" /> : <ChevronDown className="h-4 w-4 shrink-0" />}
                        </button>
                        {/* Of the row's actions only the category has a command behind it;
                            an idle stretch has no application to file. */}
                        {open && !item.isIdle && (
                          <div className="flex flex-wrap gap-2 border-t border-border/40 px-3 py-2">
                            <button
                              type="button"
                              data-testid="timeline-edit-category"
                              onClick={() => useUiStore.getState().openCategoryFor(item.appInfo.appId)}
                              className="rounded-lg border border-border/60 px-2.5 py-1 text-xs hover:bg-muted/50"
                            >
                              {t('timeline.editCategory')}
                            </button>
                          </div>
                        )}
                      </li>
                    );
                  })}
                </ul>
              ) : (
                <div className="flex flex-col gap-4">
                  {hours.map((group) => (
                    <section key={group.hour} data-testid="timeline-hour">
                      <div className="mb-2 flex items-center justify-between text-sm">
                        <span className="font-medium">{`${group.hour}:00 - ${group.hour + 1}:00`}</span>
                        <span className="text-muted-foreground">{t('timeline.totalMinutes', { value: (group.totalSec / 60).toFixed(1) })}</span>
                      </div>
                      <div className="grid grid-cols-1 gap-2 @xl:grid-cols-2">
                        {group.apps.map(({ app, duration }) => (
                          <div key={appKey(app)} className="flex items-center gap-3 rounded-xl border border-border/40 bg-background/40 px-3 py-2">
                            <AppIcon iconPath={app.iconPath} appName={app.displayName || app.processName} size={32} />
                            <div className="min-w-0 flex-1">
                              <div className="truncate text-sm font-medium" title={app.displayName || app.processName}>
                                {app.displayName || app.processName}
                              </div>
                              <div className="truncate text-xs text-muted-foreground" title={app.processName}>
                                {app.processName}
                              </div>
                            </div>
                            <span className="shrink-0 text-sm tabular-nums">{`${(duration / 60).toFixed(1)}m`}</span>
                          </div>
                        ))}
                      </div>
                    </section>
                  ))}
                </div>
              )}
            </div>
          )}
        </CardContent>
      </Card>

      {fullscreen && (
        <div ref={dialog} className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 backdrop-blur-sm" role="dialog" aria-modal="true">
          <div className="surface-raised flex h-[90vh] w-[95vw] flex-col gap-4 overflow-hidden p-6" data-testid="timeline-dialog">
            <div className="flex flex-wrap items-center justify-between gap-3">
              <h2 className="text-lg font-semibold">
                {t('timeline.visualTimelineDate', { date: format(selectedDate, t('common.dateFormat'), { locale: dateLocale(i18n.language) }) })}
              </h2>
              <div className="flex items-center gap-2">
                <GranularityTabs value={granularity} onChange={setGranularity} testId="granularity-dialog" />
                <button
                  type="button"
                  onClick={closeFullscreen}
                  aria-label={t('common.close')}
                  className="rounded-lg p-1.5 text-muted-foreground hover:bg-muted/50 hover:text-foreground"
                  data-testid="timeline-dialog-close"
                >
                  <X className="h-5 w-5" />
                </button>
              </div>
            </div>
            {/* Taller than a low window: it scrolls, from the keyboard too. */}
            <div
              className="min-h-0 flex-1 overflow-y-auto rounded-xl focus-visible:outline-2 focus-visible:outline-offset-4 focus-visible:outline-ring"
              tabIndex={0}
              role="region"
              aria-label={t('timeline.fullscreenRegion')}
              data-testid="timeline-dialog-body"
            >
              {unread && !loading ? (
                <LoadError onRetry={retry} testId="timeline-dialog-load-error" />
              ) : (
                <TimelineStrip slots={slots} granularity={granularity} idleColor={ct.series.idle} fullscreen />
              )}
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
