import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { localDateText } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';
import { useRestoresImported } from '@/sync/syncStore';
import type { CategoryBreakdownItem, DomainStat, PageStat, TopApp } from '@/reports/types';
import type { PermissionStatus } from '@/settings/types';
import type { DailySummary, HourlyBreakdownItem, TrackingStatusRecord } from './types';

export const DASHBOARD_REFRESH_MS = 5000;

const BROWSER_PERMISSION: PermissionStatus = {
  accessibility: false,
  screen_recording: false,
  auto_start: false,
  platform: 'browser',
  message: '浏览器开发模式',
};

export interface DashboardData {
  loading: boolean;
  error: string | null;
  permissionStatus: PermissionStatus | null;
  topApps: TopApp[];
  categoryStats: CategoryBreakdownItem[];
  hourlyStats: HourlyBreakdownItem[];
  domainStats: DomainStat[];
  pageStats: PageStat[];
  todayTotalSec: number;
  todayFocusSec: number;
  todayIdleSec: number;
  /** The newest request of the selected date for these failed: their lists are not that date's. */
  domainsFailed: boolean;
  pagesFailed: boolean;
  /** Asks again for everything of the selected date. */
  retry: () => void;
  toggleTracking: () => Promise<void>;
  refresh: () => Promise<void>;
  checkPermissions: () => Promise<boolean>;
}

/**
 * Hands out tickets for one kind of request; only the answer to the newest
 * ticket may be applied, so a slow answer never overwrites a newer one.
 */
function useLatest() {
  const last = useRef(0);
  return useCallback(() => {
    const ticket = ++last.current;
    return () => ticket === last.current;
  }, []);
}

/**
 * Figures of the date selected in the top bar, as the dashboard shows them. Answers are
 * applied only while they still belong to the selected date and are the newest
 * of their kind; the top bar's today totals in the store are written only with
 * figures of today.
 */
export function useDashboardData(): DashboardData {
  const selectedDate = useUiStore((s) => s.selectedDate);
  const setTrackingStatus = useUiStore((s) => s.setTrackingStatus);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [permissionStatus, setPermissionStatus] = useState<PermissionStatus | null>(null);
  const [topApps, setTopApps] = useState<TopApp[]>([]);
  const [categoryStats, setCategoryStats] = useState<CategoryBreakdownItem[]>([]);
  const [hourlyStats, setHourlyStats] = useState<HourlyBreakdownItem[]>([]);
  const [domainStats, setDomainStats] = useState<DomainStat[]>([]);
  const [pageStats, setPageStats] = useState<PageStat[]>([]);
  const [domainsFailed, setDomainsFailed] = useState(false);
  const [pagesFailed, setPagesFailed] = useState(false);
  const [todayTotalSec, setTodayTotalSec] = useState(0);
  const [todayFocusSec, setTodayFocusSec] = useState(0);
  const [todayIdleSec, setTodayIdleSec] = useState(0);

  const alive = useRef(true);
  const permissionTicket = useLatest();
  const statusTicket = useLatest();
  const summaryTicket = useLatest();
  const domainTicket = useLatest();
  const pageTicket = useLatest();

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // The date the page shows now, read when an answer arrives rather than when it was asked.
  const selectedKey = () => localDateText(useUiStore.getState().selectedDate);
  const isTodaySelected = () => selectedKey() === localDateText(new Date());

  const checkPermissions = useCallback(async (): Promise<boolean> => {
    if (!isInDesktopShell()) {
      setPermissionStatus(BROWSER_PERMISSION);
      return false;
    }
    const current = permissionTicket();
    try {
      const status = await invoke<PermissionStatus>('check_permissions');
      if (alive.current && current()) setPermissionStatus(status);
      return Boolean(status?.accessibility);
    } catch (e) {
      console.error('检查权限失败:', e);
      return false;
    }
  }, [permissionTicket]);

  const loadTrackingStatus = useCallback(async () => {
    const current = statusTicket();
    try {
      const status = await invoke<TrackingStatusRecord>('get_tracking_status');
      if (!current()) return;
      // The tracking status always describes today: the top bar takes it as is,
      // the cards only while today is the date they show.
      setTrackingStatus({
        isTracking: status.isTracking,
        todayTotalSec: status.todayTotalSec,
        todayFocusSec: status.todayFocusSec,
      });
      if (alive.current && isTodaySelected()) {
        setTodayTotalSec(status.todayTotalSec ?? 0);
        setTodayFocusSec(status.todayFocusSec ?? 0);
      }
    } catch (e) {
      console.error('获取追踪状态失败:', e);
    }
  }, [statusTicket, setTrackingStatus]);

  const loadSummary = useCallback(async () => {
    if (!isInDesktopShell()) {
      setLoading(false);
      return;
    }
    const date = selectedKey();
    const current = summaryTicket();
    try {
      const summary = await invoke<DailySummary>('get_daily_summary', { date });
      if (!alive.current || !current() || selectedKey() !== date) return;
      setTodayTotalSec(summary.totalActiveSec ?? 0);
      setTodayFocusSec(summary.focusSec ?? 0);
      setTodayIdleSec(summary.totalIdleSec ?? 0);
      setTopApps(summary.topApps ?? []);
      setCategoryStats(summary.categoryBreakdown ?? []);
      setHourlyStats(summary.hourlyBreakdown ?? []);
      setError(null);
      if (date === localDateText(new Date())) {
        setTrackingStatus({ todayTotalSec: summary.totalActiveSec ?? 0, todayFocusSec: summary.focusSec ?? 0 });
      }
    } catch (e) {
      console.error('获取日汇总失败:', e);
      if (alive.current && current() && selectedKey() === date) setError(`获取数据失败: ${String(e)}`);
    } finally {
      if (alive.current && current()) setLoading(false);
    }
  }, [summaryTicket, setTrackingStatus]);

  const loadBrowserStats = useCallback(async () => {
    if (!isInDesktopShell()) return;
    const date = selectedKey();
    const domains = domainTicket();
    const pages = pageTicket();
    await Promise.all([
      invoke<DomainStat[] | null>('get_domain_stats', { date }).then(
        (rows) => {
          if (!alive.current || !domains() || selectedKey() !== date) return;
          setDomainStats(rows ?? []);
          setDomainsFailed(false);
        },
        (e) => {
          console.error('获取域名统计失败:', e);
          if (alive.current && domains() && selectedKey() === date) setDomainsFailed(true);
        },
      ),
      invoke<PageStat[] | null>('get_page_stats', { date }).then(
        (rows) => {
          if (!alive.current || !pages() || selectedKey() !== date) return;
          setPageStats(rows ?? []);
          setPagesFailed(false);
        },
        (e) => {
          console.error('获取页面统计失败:', e);
          if (alive.current && pages() && selectedKey() === date) setPagesFailed(true);
        },
      ),
    ]);
  }, [domainTicket, pageTicket]);

  const toggleTracking = useCallback(async () => {
    try {
      const isTracking = await invoke<boolean>('toggle_tracking');
      setTrackingStatus({ isTracking });
    } catch (e) {
      console.error('切换追踪状态失败:', e);
    }
  }, [setTrackingStatus]);

  const refresh = useCallback(async () => {
    setLoading(true);
    if (await checkPermissions()) {
      await loadTrackingStatus();
      await loadSummary();
    } else if (alive.current) {
      setLoading(false);
    }
  }, [checkPermissions, loadTrackingStatus, loadSummary]);

  useEffect(() => {
    void refresh();
    const timer = window.setInterval(() => {
      void checkPermissions().then((granted) => {
        if (granted) void loadTrackingStatus();
      });
    }, DASHBOARD_REFRESH_MS);
    return () => window.clearInterval(timer);
  }, [refresh, checkPermissions, loadTrackingStatus]);

  const retry = useCallback(() => {
    setLoading(true);
    void loadSummary();
    void loadBrowserStats();
  }, [loadSummary, loadBrowserStats]);

  // Asked again when a restore has brought rows in: the light status above
  // follows them at its next tick, and the lists must not stay those of
  // before beside its total.
  const selectedKeyNow = localDateText(selectedDate);
  const restores = useRestoresImported();
  useEffect(() => {
    void loadSummary();
    void loadBrowserStats();
  }, [selectedKeyNow, restores, loadSummary, loadBrowserStats]);

  return {
    loading, error, permissionStatus, topApps, categoryStats, hourlyStats, domainStats, pageStats,
    todayTotalSec, todayFocusSec, todayIdleSec, domainsFailed, pagesFailed, retry, toggleTracking, refresh, checkPermissions,
  };
}
