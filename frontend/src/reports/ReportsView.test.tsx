import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import i18n from '@/i18n';
import { fetchAiInsight } from '@/lib/api';
import { installFakeShell } from '@/test/fakeShell';
import { deferred } from '@/test/helpers';
import { DEFAULT_PREFERENCES, useUiStore } from '@/stores/ui';
import { ReportsView } from './ReportsView';
import type { CustomRangeReport, DomainStat, MonthlyReport, WeeklyReport } from './types';

vi.mock('@/lib/api', async (original) => ({ ...(await original<typeof import('@/lib/api')>()), fetchAiInsight: vi.fn() }));
const insightMock = vi.mocked(fetchAiInsight);

const weekly = (weekStart: string, totalActiveSec: number, extra: Partial<WeeklyReport> = {}): WeeklyReport => ({
  weekStart, weekEnd: weekStart, totalActiveSec, totalFocusSec: 3600, avgDailyActiveSec: 0, avgDailyFocusSec: 0,
  productivityScore: 0.25, dailyBreakdown: [], topApps: [], goalsCompleted: 2, achievementsUnlocked: 1, streakDays: 0,
  categoryBreakdown: [{ categoryId: 'cat_dev', name: '开发', color: '#fff', totalSeconds: 7200, percentage: 50 }],
  ...extra,
});

const monthly = (year: number, month: number): MonthlyReport => ({
  year, month, totalActiveSec: 7200, totalFocusSec: 0, avgDailyActiveSec: 0, avgDailyFocusSec: 0, productivityScore: 0,
  weeklyBreakdown: [], topApps: [], categoryBreakdown: [], goalsCompleted: 0, achievementsUnlocked: 0, bestDay: null,
  totalCheckIns: 3, longestStreak: 9,
});

type Shell = ReturnType<typeof installFakeShell>;
let shell: Shell;
const callsOf = (cmd: string) => shell.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

function install(handlers: Record<string, (args: Record<string, unknown>) => unknown>) {
  shell = installFakeShell({
    check_permissions: () => ({ accessibility: true, screen_recording: true, auto_start: false, platform: 'linux', message: null }),
    get_tracking_status: () => ({ isTracking: false, currentApp: null, sessionStartTime: null, todayTotalSec: 5400, todayFocusSec: 600 }),
    get_daily_summary: (a) => ({
      date: a.date, totalActiveSec: 5400, totalIdleSec: 0, focusSec: 600, productivityScore: null,
      topApps: [], categoryBreakdown: [], hourlyBreakdown: [],
    }),
    get_domain_stats: () => [],
    get_page_stats: () => [],
    get_domain_stats_range: () => [],
    get_page_stats_range: () => [],
    get_weekly_report: (a) => weekly(a.weekStart as string, 0),
    get_monthly_report: (a) => monthly(a.year as number, a.month as number),
    ...handlers,
  });
}

beforeEach(async () => {
  vi.useFakeTimers({ now: new Date(2026, 2, 8, 15, 30), toFake: ['Date'] });
  await i18n.changeLanguage('en-US');
  localStorage.clear();
  insightMock.mockReset();
  useUiStore.setState({ settings: { ...DEFAULT_PREFERENCES }, selectedDate: new Date(2026, 2, 8, 15, 30) });
});

afterEach(() => {
  shell?.remove();
  vi.useRealTimers();
});

describe('weekly tab', () => {
  it('asks for the week of a Sunday from its Monday and shows the report', async () => {
    install({ get_weekly_report: (a) => weekly(a.weekStart as string, 5 * 3600) });
    render(<ReportsView />);
    await screen.findByTestId('weekly-report');
    expect(callsOf('get_weekly_report')).toEqual([{ weekStart: '2026-03-02' }]);
    expect(callsOf('get_domain_stats_range')).toEqual([{ startDate: '2026-03-02', endDate: '2026-03-08' }]);
    expect(callsOf('get_page_stats_range')).toEqual([{ startDate: '2026-03-02', endDate: '2026-03-08' }]);
    expect(screen.getByTestId('week-label').textContent).toBe('Mar 2 - Mar 8');
    expect(screen.getByTestId('weekly-active-value').textContent).toBe('5h 0m');
    expect(screen.getByTestId('weekly-score-value').textContent).toBe('25%');
    // Without consent nothing goes to the web service.
    expect(screen.getByTestId('insight-consent')).toBeTruthy();
    expect(insightMock).not.toHaveBeenCalled();
  });

  it('places each day under its own weekday', async () => {
    const day = (date: string, totalActiveSec: number) => ({ date, totalActiveSec, totalIdleSec: 0, focusSec: 0, productivityScore: 0.7 });
    install({
      get_weekly_report: (a) =>
        weekly(a.weekStart as string, 3600, { dailyBreakdown: [day('2026-03-04', 3599), day('2026-03-08', 3600)] }),
    });
    render(<ReportsView />);
    await screen.findByTestId('weekly-report');
    expect(screen.getAllByTestId('daily-cell').map((c) => c.textContent)).toEqual(['–', '–', '59m', '–', '–', '–', '1h 0m']);
  });

  it('shows a failed week with a retry, neither as an empty week nor with the week before', async () => {
    let broken = true;
    install({
      get_weekly_report: (a) => {
        if (a.weekStart === '2026-03-02' || !broken) return weekly(String(a.weekStart), 7200);
        throw '获取周报告失败: broken';
      },
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<ReportsView />);
    await screen.findByTestId('weekly-report');
    fireEvent.click(screen.getByTestId('week-next'));
    await screen.findByTestId('reports-load-error');
    expect(error).toHaveBeenCalledWith('获取周报告失败:', '获取周报告失败: broken');
    expect(screen.queryByTestId('weekly-report')).toBeNull();
    expect(screen.queryByTestId('weekly-empty')).toBeNull();
    expect(screen.getByTestId('week-label').textContent).toBe('Mar 9 - Mar 15');
    broken = false;
    fireEvent.click(screen.getByTestId('reports-load-error-retry'));
    await screen.findByTestId('weekly-report');
    expect(callsOf('get_weekly_report').at(-1)).toEqual({ weekStart: '2026-03-09' });
    error.mockRestore();
  });

  it('shows only the latest week when answers arrive out of order', async () => {
    const first = deferred<WeeklyReport>();
    install({
      get_weekly_report: (a) => (a.weekStart === '2026-03-02' ? first.promise : weekly(a.weekStart as string, 4 * 3600)),
    });
    render(<ReportsView />);
    fireEvent.click(screen.getByTestId('week-prev'));
    await screen.findByTestId('weekly-report');
    expect(screen.getByTestId('weekly-active-value').textContent).toBe('4h 0m');
    await act(async () => first.resolve(weekly('2026-03-02', 9 * 3600)));
    expect(screen.getByTestId('weekly-active-value').textContent).toBe('4h 0m');
    expect(screen.getByTestId('week-label').textContent).toBe('Feb 23 - Mar 1');
  });
});

describe('weekly insight', () => {
  it('asks for the insight of a qualifying week once consent is given, and keeps the consent', async () => {
    install({ get_weekly_report: (a) => weekly(a.weekStart as string, 3 * 3600) });
    insightMock.mockResolvedValue({ insight: 'Deep work went well.' });
    render(<ReportsView />);
    await screen.findByTestId('weekly-report');
    fireEvent.click(screen.getByTestId('insight-consent-cta'));
    await waitFor(() => expect(screen.getByTestId('insight-body').textContent).toBe('Deep work went well.'));
    expect(localStorage.getItem('ai_insight_consent')).toBe('true');
    expect(insightMock).toHaveBeenCalledWith({
      week: '2026-W01',
      totalFocusHours: 1,
      totalActiveHours: 3,
      topCategories: [{ name: 'Development', hours: 2 }],
    });
  });

  it('sends nothing for a week under three hours and says the analysis is unavailable', async () => {
    localStorage.setItem('ai_insight_consent', 'true');
    install({ get_weekly_report: (a) => weekly(a.weekStart as string, 3 * 3600 - 60) });
    render(<ReportsView />);
    await screen.findByTestId('weekly-report');
    expect(screen.getByTestId('insight-body').textContent).toBe('Analysis in progress. Try again later.');
    expect(insightMock).not.toHaveBeenCalled();
  });

  it('drops the insight of a week the user has left', async () => {
    localStorage.setItem('ai_insight_consent', 'true');
    const late = deferred<{ insight: string }>();
    install({ get_weekly_report: (a) => weekly(a.weekStart as string, a.weekStart === '2026-03-02' ? 4 * 3600 : 3600) });
    insightMock.mockReturnValueOnce(late.promise);
    render(<ReportsView />);
    await waitFor(() => expect(insightMock).toHaveBeenCalledTimes(1));
    expect(screen.getByTestId('insight-body').textContent).toBe('Analyzing your data...');
    fireEvent.click(screen.getByTestId('week-next'));
    await waitFor(() => expect(screen.getByTestId('week-label').textContent).toBe('Mar 9 - Mar 15'));
    await screen.findByTestId('weekly-report');
    await act(async () => late.resolve({ insight: 'About the week before' }));
    expect(screen.getByTestId('insight-body').textContent).toBe('Analysis in progress. Try again later.');
    expect(insightMock).toHaveBeenCalledTimes(1);
  });
});

describe('monthly tab', () => {
  it('steps from January back into December of the year before', async () => {
    vi.setSystemTime(new Date(2026, 0, 15));
    install({});
    render(<ReportsView />);
    fireEvent.click(screen.getByTestId('reports-tab-monthly'));
    await screen.findByTestId('monthly-report');
    expect(screen.getByTestId('month-label').textContent).toBe('January 2026');
    fireEvent.click(screen.getByTestId('month-prev'));
    await waitFor(() => expect(screen.getByTestId('month-label').textContent).toBe('December 2025'));
    await waitFor(() => expect(callsOf('get_monthly_report')).toEqual([{ year: 2026, month: 1 }, { year: 2025, month: 12 }]));
    expect(callsOf('get_domain_stats_range').at(-1)).toEqual({ startDate: '2025-12-01', endDate: '2025-12-31' });
    expect(screen.getByTestId('monthly-streak-value').textContent).toBe('9 days');
  });

  it('shows only the latest month when answers arrive out of order', async () => {
    const first = deferred<MonthlyReport>();
    install({ get_monthly_report: (a) => (a.month === 3 ? first.promise : { ...monthly(2026, 4), totalActiveSec: 600 }) });
    render(<ReportsView />);
    fireEvent.click(screen.getByTestId('reports-tab-monthly'));
    fireEvent.click(screen.getByTestId('month-next'));
    await screen.findByTestId('monthly-report');
    await act(async () => first.resolve(monthly(2026, 3)));
    expect(screen.getByTestId('month-label').textContent).toBe('April 2026');
    expect(screen.getByTestId('monthly-active-value').textContent).toBe('10m');
  });
});

describe('custom tab', () => {
  const report: CustomRangeReport = {
    startDate: '', endDate: '', totalActiveSec: 3600, totalFocusSec: 1800, productivityScore: 0.5, topApps: [], categoryBreakdown: [], dailyBreakdown: [],
  };

  async function openCustom(handler: (a: Record<string, unknown>) => unknown = () => report) {
    install({ get_custom_range_report: handler });
    render(<ReportsView />);
    fireEvent.click(screen.getByTestId('reports-tab-custom'));
    await screen.findByTestId('custom-empty');
  }
  const setField = (id: string, value: string) => fireEvent.change(screen.getByTestId(id), { target: { value } });

  it('starts with the last 30 days and asks nothing before Query', async () => {
    await openCustom();
    expect((screen.getByTestId('custom-start') as HTMLInputElement).value).toBe('2026-02-07');
    expect((screen.getByTestId('custom-end') as HTMLInputElement).value).toBe('2026-03-08');
    expect(callsOf('get_custom_range_report')).toEqual([]);
    fireEvent.click(screen.getByTestId('custom-query'));
    await screen.findByTestId('custom-report');
    expect(callsOf('get_custom_range_report')).toEqual([{ startDate: '2026-02-07', endDate: '2026-03-08' }]);
    expect(screen.getByTestId('custom-score-value').textContent).toBe('50%');
  });

  it.each([
    ['an emptied start', '', '2026-03-01', 'Choose a valid start and end date'],
    ['an end before the start', '2026-03-05', '2026-03-04', 'End date cannot be before start date'],
    ['91 days', '2025-12-01', '2026-03-02', 'Maximum range is 90 days'],
  ])('refuses %s without asking', async (_name, start, end, message) => {
    await openCustom();
    setField('custom-start', start);
    setField('custom-end', end);
    fireEvent.click(screen.getByTestId('custom-query'));
    expect((await screen.findByTestId('custom-error')).textContent).toBe(message);
    expect(callsOf('get_custom_range_report')).toEqual([]);
  });

  it('sends 90 days and shows a native failure under the fields', async () => {
    await openCustom(() => {
      throw '获取自定义报告失败: disk I/O error';
    });
    setField('custom-start', '2025-12-01');
    setField('custom-end', '2026-03-01');
    fireEvent.click(screen.getByTestId('custom-query'));
    expect((await screen.findByTestId('custom-error')).textContent).toBe('获取自定义报告失败: disk I/O error');
    expect(callsOf('get_custom_range_report')).toEqual([{ startDate: '2025-12-01', endDate: '2026-03-01' }]);
  });
});

describe('websites tab', () => {
  const domains: DomainStat[] = [
    { urlDomain: 'docs.example.org', pageTitle: null, durationSeconds: 1200, visitCount: 3 },
    { urlDomain: 'myexample.org', pageTitle: null, durationSeconds: 600, visitCount: 1 },
    { urlDomain: 'github.com', pageTitle: null, durationSeconds: 300, visitCount: 2 },
  ];

  it('lists the selected day with markers, and shows the disabled state when URL recording is off', async () => {
    useUiStore.setState({ settings: { ...DEFAULT_PREFERENCES, blacklistedDomains: ['example.org', ''] } });
    install({ get_domain_stats: () => domains });
    render(<ReportsView />);
    fireEvent.click(screen.getByTestId('reports-tab-websites'));
    await waitFor(() => expect(screen.getAllByTestId('domain-row')).toHaveLength(3));
    expect(callsOf('get_domain_stats')).toEqual([{ date: '2026-03-08' }]);
    const rows = screen.getAllByTestId('domain-row');
    expect(rows.map((r) => r.querySelector('[data-testid=blacklist-marker]') !== null)).toEqual([true, false, false]);
    expect(rows[2].querySelector('[data-testid=site-category]')?.textContent).toBe('Development');
    expect(screen.getByTestId('web-total-time-value').textContent).toBe('35m');
    expect(screen.getByTestId('no-page-data')).toBeTruthy();

    act(() => useUiStore.setState({ settings: { ...DEFAULT_PREFERENCES, recordUrl: false } }));
    expect(screen.getAllByTestId('url-tracking-disabled')).toHaveLength(2);
    expect(screen.getByTestId('web-domain-count-value').textContent).toBe('3');
  });
});

describe('tracking status', () => {
  it('runs the dashboard\'s data hook while shown, whatever the tab', async () => {
    useUiStore.setState({ trackingStatus: { isTracking: true, todayTotalSec: 0, todayFocusSec: 0 } });
    install({});
    render(<ReportsView />);
    fireEvent.click(screen.getByTestId('reports-tab-custom'));
    await waitFor(() => expect(useUiStore.getState().trackingStatus).toEqual({ isTracking: false, todayTotalSec: 5400, todayFocusSec: 600 }));
    expect(callsOf('check_permissions').length).toBeGreaterThan(0);
    expect(callsOf('get_daily_summary')).toContainEqual({ date: '2026-03-08' });
  });
});

describe('outside the desktop shell', () => {
  it('issues no command and shows the empty state', () => {
    render(<ReportsView />);
    expect(screen.getByTestId('weekly-empty')).toBeTruthy();
  });
});

describe('report tabs for the keyboard', () => {
  it('are one tab stop whose arrows select the neighbouring tab, shown in the one panel it names', async () => {
    install({});
    render(<ReportsView />);
    await screen.findByTestId('weekly-report');
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => t.textContent)).toEqual(['Weekly Report', 'Monthly Report', 'Custom', 'Websites']);
    const stops = () => tabs.filter((t) => t.tabIndex === 0).map((t) => t.textContent);
    const panel = () => screen.getByRole('tabpanel');
    expect(stops()).toEqual(['Weekly Report']);
    expect(tabs.every((t) => t.getAttribute('aria-controls') === panel().id)).toBe(true);
    expect(panel().getAttribute('aria-labelledby')).toBe(tabs[0].id);

    tabs[0].focus();
    fireEvent.keyDown(tabs[0], { key: 'ArrowRight' });
    expect(document.activeElement).toBe(tabs[1]);
    expect(tabs[1].getAttribute('aria-selected')).toBe('true');
    expect(stops()).toEqual(['Monthly Report']);
    await screen.findByTestId('monthly-report');
    expect(panel().getAttribute('aria-labelledby')).toBe(tabs[1].id);

    fireEvent.keyDown(tabs[1], { key: 'End' });
    expect(document.activeElement).toBe(tabs[3]);
    expect(screen.getByTestId('reports-websites')).toBeTruthy();
    fireEvent.keyDown(tabs[3], { key: 'ArrowRight' });
    expect(document.activeElement).toBe(tabs[0]);
    expect(stops()).toEqual(['Weekly Report']);
    fireEvent.keyDown(tabs[0], { key: 'ArrowLeft' });
    expect(stops()).toEqual(['Websites']);
    // Up and Down are left to the page.
    fireEvent.keyDown(tabs[3], { key: 'ArrowDown' });
    expect(stops()).toEqual(['Websites']);
  });
});
