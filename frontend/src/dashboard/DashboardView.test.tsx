import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { DEFAULT_PREFERENCES, useUiStore } from '@/stores/ui';
import { failingUntilRecovered, installFakeShell } from '@/test/fakeShell';
import { DashboardView } from './DashboardView';

// jsdom has no canvas; the charts' options are tested on their own.
vi.mock('@/components/charts/EChart', () => ({
  EChart: (props: { 'data-testid'?: string }) => <div data-testid={props['data-testid']} />,
}));

let shell: ReturnType<typeof installFakeShell> | null = null;

const granted = () => ({ accessibility: true, screen_recording: true, auto_start: true, platform: 'windows', message: null });
const emptyDay = (args: Record<string, unknown>) => ({
  date: args.date, totalActiveSec: 0, totalIdleSec: 0, focusSec: 0, productivityScore: 0,
  topApps: [], categoryBreakdown: [], hourlyBreakdown: [],
});

function install(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  shell = installFakeShell({
    check_permissions: granted,
    get_tracking_status: () => ({ isTracking: true, currentApp: null, sessionStartTime: null, todayTotalSec: 0, todayFocusSec: 0 }),
    get_daily_summary: emptyDay,
    get_domain_stats: () => [],
    get_page_stats: () => [],
    ...overrides,
  });
}

const text = (id: string) => screen.getByTestId(id).textContent;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.spyOn(console, 'error').mockImplementation(() => {});
  useUiStore.setState({ selectedDate: new Date(), settings: { ...DEFAULT_PREFERENCES }, currentView: 'dashboard' });
});
afterEach(() => {
  shell?.remove();
  vi.restoreAllMocks();
});

describe('DashboardView', () => {
  it('shows an empty day as zeros and empty states', async () => {
    install();
    render(<DashboardView />);
    await act(async () => {});
    expect([text('card-active-value'), text('card-focus-value'), text('card-idle-value'), text('card-efficiency-value')])
      .toEqual(['0m', '0m', '0m', '0%']);
    expect(screen.getByText('No category data')).toBeTruthy();
    expect(screen.getByText('No app usage data')).toBeTruthy();
    expect(screen.getByText('No website data')).toBeTruthy();
    expect(screen.getByText('No page data')).toBeTruthy();
    expect(text('app-ranking')).toContain('Top 5');
  });

  it('shows the figures of a day, caps the efficiency bar and marks blacklisted sites', async () => {
    install({
      get_daily_summary: (args) => ({
        ...emptyDay(args),
        totalActiveSec: 3600, totalIdleSec: 300, focusSec: 5400, productivityScore: 1.5,
        topApps: [
          { appId: 'code', processName: 'Code.exe', displayName: '', iconPath: null, totalSeconds: 3000, percentage: 83.33 },
          { appId: 'term', processName: 'WindowsTerminal.exe', displayName: 'Terminal', iconPath: null, totalSeconds: 600, percentage: 16.67 },
        ],
        categoryBreakdown: [{ categoryId: 'cat_dev', name: '开发', color: '#000', totalSeconds: 5400, percentage: 150 }],
      }),
      get_domain_stats: () => [
        { urlDomain: 'docs.example.org', pageTitle: null, durationSeconds: 900, visitCount: 2 },
        { urlDomain: 'github.com', pageTitle: null, durationSeconds: 300, visitCount: 1 },
      ],
    });
    useUiStore.setState({ settings: { ...DEFAULT_PREFERENCES, blacklistedDomains: ['example.org'] } });
    render(<DashboardView />);
    await act(async () => {});
    expect(text('card-active-value')).toBe('1h 0m');
    expect(text('card-efficiency-value')).toBe('150%');
    expect(screen.getByTestId('efficiency-bar').style.width).toBe('100%');
    const apps = screen.getAllByTestId('app-entry').map((e) => e.textContent);
    expect(apps[0]).toContain('Code.exe');
    expect(apps[0]).toContain('50m · 83.3%');
    expect(text('category-row-cat_dev')).toBe('Development150.0%');
    const sites = screen.getAllByTestId('website-entry');
    expect(sites[0].querySelector('[data-testid=blacklisted]')).not.toBeNull();
    expect(sites[1].querySelector('[data-testid=blacklisted]')).toBeNull();
    expect(sites[1].textContent).toContain('Development');
    expect(text('website-ranking')).toContain('Top 2');
  });

  it('shows the disabled state of both browser cards while addresses are not recorded', async () => {
    install({ get_domain_stats: () => [{ urlDomain: 'a.com', pageTitle: null, durationSeconds: 60, visitCount: 1 }] });
    useUiStore.setState({ settings: { ...DEFAULT_PREFERENCES, recordUrl: false } });
    render(<DashboardView />);
    await act(async () => {});
    expect(screen.getAllByText('Browser URL tracking is disabled')).toHaveLength(2);
    expect(screen.queryByTestId('website-entry')).toBeNull();
  });

  it('shows only the permission notice when accessibility is missing, with a road to the settings', async () => {
    install({ check_permissions: () => ({ ...granted(), accessibility: false }) });
    render(<DashboardView />);
    await act(async () => {});
    expect(screen.getByTestId('permission-notice')).toBeTruthy();
    expect(screen.queryByTestId('card-active')).toBeNull();
    expect(shell?.calls.some((c) => c.cmd === 'get_tracking_status')).toBe(false);
    act(() => screen.getByText('Open Settings').click());
    expect(useUiStore.getState().currentView).toBe('settings');
  });

  it('points to the categories tab when most of the day is unclassified, and only then', async () => {
    const day = (other: number) => (args: Record<string, unknown>) => ({
      ...emptyDay(args),
      totalActiveSec: 900,
      categoryBreakdown: [
        { categoryId: 'cat_other', name: '其他', color: '#666', totalSeconds: other, percentage: null },
        { categoryId: 'cat_dev', name: '开发', color: '#000', totalSeconds: 900 - other, percentage: null },
      ],
    });
    install({ get_daily_summary: day(450) });
    const half = render(<DashboardView />);
    await act(async () => {});
    expect(screen.queryByTestId('unclassified-hint')).toBeNull();
    half.unmount();
    shell?.remove();

    install({ get_daily_summary: day(840) });
    render(<DashboardView />);
    await act(async () => {});
    expect(text('unclassified-hint')).toContain('matches no category');
    act(() => screen.getByText('Assign categories').click());
    expect(useUiStore.getState().currentView).toBe('settings');
    expect(useUiStore.getState().settingsTab).toBe('categories');
  });

  it('shows failed reads as errors where the empty states would be, and reads again on retry', async () => {
    const summary = failingUntilRecovered('获取日汇总失败: database is locked', () => ({
      ...emptyDay({ date: 'd' }),
      totalActiveSec: 3600,
      topApps: [{ appId: 'code', processName: 'code', displayName: 'Code', iconPath: null, totalSeconds: 3600, percentage: 100 }],
      categoryBreakdown: [{ categoryId: 'cat_dev', name: '开发', color: '#000', totalSeconds: 3600, percentage: 100 }],
    }));
    const domains = failingUntilRecovered('获取域名统计失败: database is locked', () => []);
    install({ get_daily_summary: summary, get_domain_stats: domains });
    render(<DashboardView />);
    await act(async () => {});
    for (const id of ['activity-load-error', 'category-load-error', 'app-ranking-load-error', 'website-load-error']) {
      expect(text(id)).toBe('Could not load this data.Retry');
    }
    expect(screen.queryByText('No category data')).toBeNull();
    expect(screen.queryByText('No app usage data')).toBeNull();
    expect(screen.getByText('No page data')).toBeTruthy();
    expect(text('card-active-value')).toBe('—');
    expect(console.error).toHaveBeenCalledWith('获取日汇总失败:', '获取日汇总失败: database is locked');

    summary.recover();
    domains.recover();
    act(() => screen.getByTestId('category-load-error-retry').click());
    await act(async () => {});
    expect(screen.queryAllByRole('alert')).toEqual([]);
    expect(text('card-active-value')).toBe('1h 0m');
    expect(screen.getAllByTestId('app-entry')).toHaveLength(1);
    expect(screen.getByText('No website data')).toBeTruthy();
  });

  it('names the date shown on its cards when it is not today', async () => {
    install();
    useUiStore.setState({ selectedDate: new Date(2026, 2, 3, 12) });
    render(<DashboardView />);
    await act(async () => {});
    expect(text('card-active')).toContain('Mar 3');
    expect(text('card-active')).not.toContain('Today');
    expect(text('activity-card')).toContain('Activity on Mar 3');
    await act(async () => {
      await i18n.changeLanguage('zh-CN');
    });
    expect(text('card-active')).toContain('3月3日');
  });
});
