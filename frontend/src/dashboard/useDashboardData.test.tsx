import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { addDays, format } from 'date-fns';
import { useUiStore } from '@/stores/ui';
import { installFakeShell } from '@/test/fakeShell';
import { useSyncStore } from '@/sync/syncStore';
import { DASHBOARD_REFRESH_MS, useDashboardData } from './useDashboardData';
import type { DailySummary } from './types';

const today = new Date();
const yesterday = addDays(today, -1);
const key = (d: Date) => format(d, 'yyyy-MM-dd');

const summary = (date: string, active: number, focus: number, idle = 0): DailySummary => ({
  date,
  totalActiveSec: active,
  totalIdleSec: idle,
  focusSec: focus,
  productivityScore: active > 0 ? focus / active : 0,
  topApps: [],
  categoryBreakdown: [],
  hourlyBreakdown: [],
});

interface Pending {
  date: string;
  resolve: (v: unknown) => void;
}

let shell: ReturnType<typeof installFakeShell> | null = null;
let summaries: Pending[] = [];
let liveTotals = { todayTotalSec: 7200, todayFocusSec: 3600 };

function install() {
  shell = installFakeShell({
    check_permissions: () => ({ accessibility: true, screen_recording: true, auto_start: true, platform: 'windows', message: null }),
    get_tracking_status: () => ({ isTracking: true, currentApp: null, sessionStartTime: null, ...liveTotals }),
    get_daily_summary: (args) => new Promise((resolve) => summaries.push({ date: String(args.date), resolve })),
    get_domain_stats: () => [],
    get_page_stats: () => [],
  });
}

const settle = () => act(async () => {
  await vi.advanceTimersByTimeAsync(0);
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  summaries = [];
  liveTotals = { todayTotalSec: 7200, todayFocusSec: 3600 };
  useUiStore.setState({ selectedDate: today, trackingStatus: { isTracking: false, todayTotalSec: 0, todayFocusSec: 0 } });
  install();
});
afterEach(() => {
  shell?.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('useDashboardData', () => {
  it('drops a summary that answers for a date no longer selected', async () => {
    useUiStore.setState({ selectedDate: yesterday });
    const { result } = renderHook(() => useDashboardData());
    await settle();
    act(() => useUiStore.setState({ selectedDate: today }));
    await settle();
    const forToday = summaries.filter((p) => p.date === key(today));
    expect(forToday.length).toBeGreaterThan(0);
    for (const p of forToday) p.resolve(summary(key(today), 600, 60, 30));
    await settle();
    // The earlier date answers last; it must not replace today's figures.
    for (const p of summaries.filter((s) => s.date === key(yesterday))) p.resolve(summary(key(yesterday), 9999, 999, 99));
    await settle();
    expect(result.current.todayIdleSec).toBe(30);
    expect(result.current.loading).toBe(false);
    expect(useUiStore.getState().trackingStatus.todayTotalSec).toBe(600);
  });

  it('keeps a past date on its own cards through the refresh tick and leaves the top bar on today', async () => {
    useUiStore.setState({ selectedDate: yesterday });
    const { result } = renderHook(() => useDashboardData());
    await settle();
    for (const p of summaries) p.resolve(summary(key(yesterday), 1800, 600, 120));
    await settle();
    expect([result.current.todayTotalSec, result.current.todayFocusSec, result.current.todayIdleSec]).toEqual([1800, 600, 120]);
    expect(useUiStore.getState().trackingStatus).toMatchObject({ isTracking: true, todayTotalSec: 7200, todayFocusSec: 3600 });

    liveTotals = { todayTotalSec: 7300, todayFocusSec: 3700 };
    await act(async () => {
      await vi.advanceTimersByTimeAsync(DASHBOARD_REFRESH_MS);
    });
    expect([result.current.todayTotalSec, result.current.todayFocusSec]).toEqual([1800, 600]);
    expect(useUiStore.getState().trackingStatus.todayTotalSec).toBe(7300);
  });

  it('on today, takes the summary and then the live totals of each tick', async () => {
    const { result } = renderHook(() => useDashboardData());
    await settle();
    for (const p of summaries) p.resolve(summary(key(today), 5000, 2500, 10));
    await settle();
    expect(result.current.todayTotalSec).toBe(5000);
    expect(useUiStore.getState().trackingStatus.todayTotalSec).toBe(5000);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(DASHBOARD_REFRESH_MS);
    });
    expect(result.current.todayTotalSec).toBe(7200);
    expect(result.current.todayIdleSec).toBe(10);
  });

  it('reads the day again when a restore has brought rows in, and only then: the ticks stay light', async () => {
    const { result } = renderHook(() => useDashboardData());
    await settle();
    // The day as read before the restored rows were there.
    for (const p of summaries.splice(0)) p.resolve(summary(key(today), 0, 0));
    await settle();
    const reads = () => shell!.calls.filter((c) => ['get_daily_summary', 'get_domain_stats', 'get_page_stats'].includes(c.cmd)).length;
    const readBefore = reads();
    // The restored day reaches the cards through the light status alone.
    liveTotals = { todayTotalSec: 5 * 3600 + 34 * 60, todayFocusSec: 3600 };
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3 * DASHBOARD_REFRESH_MS);
    });
    expect(result.current.todayTotalSec).toBe(20040);
    expect(reads()).toBe(readBefore);
    expect(result.current.categoryStats).toEqual([]);

    act(() => useSyncStore.setState({ restoresImported: useSyncStore.getState().restoresImported + 1 }));
    await settle();
    expect(reads()).toBe(readBefore + 3);
    const restored = { ...summary(key(today), 20040, 3600), categoryBreakdown: [{ categoryId: 'cat_dev', name: 'Development', color: '#888', totalSeconds: 20040, percentage: 100 }] };
    for (const p of summaries.splice(0)) p.resolve(restored);
    await settle();
    expect(result.current.categoryStats).toEqual(restored.categoryBreakdown);
    expect(result.current.todayTotalSec).toBe(20040);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2 * DASHBOARD_REFRESH_MS);
    });
    expect(reads()).toBe(readBefore + 3);
  });

  it('keeps its figures and records the failure when the summary fails', async () => {
    shell?.remove();
    shell = installFakeShell({
      check_permissions: () => ({ accessibility: true, screen_recording: true, auto_start: true, platform: 'windows', message: null }),
      get_tracking_status: () => {
        throw 'status down';
      },
      get_daily_summary: () => {
        throw '获取日汇总失败: disk I/O error';
      },
      get_domain_stats: () => null,
      get_page_stats: () => null,
    });
    const { result } = renderHook(() => useDashboardData());
    await settle();
    expect(result.current.loading).toBe(false);
    expect(result.current.error).toBe('获取数据失败: 获取日汇总失败: disk I/O error');
    expect(result.current.domainStats).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('获取日汇总失败:', '获取日汇总失败: disk I/O error');
  });

  it('issues nothing outside the desktop shell', async () => {
    shell?.remove();
    shell = null;
    const { result } = renderHook(() => useDashboardData());
    await settle();
    expect(result.current.loading).toBe(false);
    expect(result.current.permissionStatus?.platform).toBe('browser');
  });
});
