import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { format, startOfWeek } from 'date-fns';
import '@/i18n';
import { useUiStore } from '@/stores/ui';
import { installFakeShell } from '@/test/fakeShell';
import { deferred } from '@/test/helpers';
import { AppsView } from './AppsView';

// jsdom has no canvas: the chart element shows the data of its first series instead.
vi.mock('@/components/charts/EChart', () => ({
  EChart: (props: { option: { series?: { data?: unknown }[] }; 'data-testid'?: string }) => (
    <div data-testid={props['data-testid']}>{JSON.stringify(props.option.series?.[0]?.data)}</div>
  ),
}));

const today = format(new Date(), 'yyyy-MM-dd');
const apps = [
  { appId: 'code', processName: 'code.exe', displayName: 'Code', iconPath: null, totalSeconds: 3600, percentage: 40 },
  { appId: 'term', processName: 'term.exe', displayName: '', iconPath: null, totalSeconds: 1800, percentage: 20 },
  { appId: 'chat', processName: 'chat.exe', displayName: 'Chat', iconPath: null, totalSeconds: 1800, percentage: 20 },
];
const summary = {
  categoryBreakdown: [{ categoryId: 'cat_dev', name: '开发', color: '#3B82F6', totalSeconds: 5400, percentage: 60 }],
};

let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.remove();
  shell = null;
  vi.restoreAllMocks();
});

describe('AppsView', () => {
  it('lists today, then the week through the range queries', async () => {
    useUiStore.getState().setLanguage('en-US');
    shell = installFakeShell({
      get_top_apps: () => apps,
      get_daily_summary: () => summary,
      get_top_apps_range: () => apps.slice(0, 1),
      get_custom_range_report: () => ({ categoryBreakdown: [] }),
    });
    render(<AppsView />);
    await screen.findByTestId('apps-row-code');
    expect(shell.calls).toEqual([
      { cmd: 'get_top_apps', args: { date: today, limit: 20 } },
      { cmd: 'get_daily_summary', args: { date: today } },
    ]);
    expect(screen.getByTestId('apps-total').textContent).toBe('Total 2h 0m');
    expect(screen.getAllByTestId('apps-share').map((e) => e.textContent)).toEqual(['50.0%', '25.0%', '25.0%']);
    expect(screen.getByTestId('apps-row-term').textContent).toContain('#2');
    expect(screen.getByTestId('apps-category-chart').textContent).toContain('"value":5400');

    fireEvent.click(screen.getByTestId('apps-period-week'));
    await waitFor(() => expect(screen.queryByTestId('apps-row-term')).toBeNull());
    const monday = format(startOfWeek(new Date(), { weekStartsOn: 1 }), 'yyyy-MM-dd');
    expect(shell.calls.slice(2)).toEqual([
      { cmd: 'get_top_apps_range', args: { startDate: monday, endDate: today, limit: 20 } },
      { cmd: 'get_custom_range_report', args: { startDate: monday, endDate: today } },
    ]);
    await screen.findByText('No category data');
    expect(screen.getByTestId('apps-total').textContent).toBe('Total 1h 0m');
  });

  it('keeps the empty list and skips the categories when the first call fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    shell = installFakeShell({
      get_top_apps: () => {
        throw '获取应用排行失败: database is locked';
      },
      get_daily_summary: () => summary,
    });
    render(<AppsView />);
    await screen.findByTestId('apps-empty');
    expect(error).toHaveBeenCalledWith('获取应用统计失败:', '获取应用排行失败: database is locked');
    expect(shell.calls.map((c) => c.cmd)).toEqual(['get_top_apps']);
    expect(screen.getByTestId('apps-total').textContent).toContain('0m');
  });

  it('keeps the trend of the latest selection when an older answer comes late', async () => {
    const slow = deferred<unknown>();
    shell = installFakeShell({
      get_top_apps: () => apps,
      get_daily_summary: () => summary,
      get_app_weekly_trend: (args) =>
        args.appId === 'code' ? slow.promise : [{ date: '2026-03-07', durationSec: 89 }, { date: '2026-03-08', durationSec: 29 }],
    });
    render(<AppsView />);
    fireEvent.click(await screen.findByTestId('apps-row-code'));
    fireEvent.click(screen.getByTestId('apps-row-chat'));
    await waitFor(() => expect(screen.getByTestId('apps-trend-chart').textContent).toBe('[1,0]'));
    await act(async () => slow.resolve([{ date: '2026-03-07', durationSec: 36000 }]));
    expect(screen.getByTestId('apps-trend-chart').textContent).toBe('[1,0]');
    expect(screen.getByTestId('apps-trend').textContent).toContain('Chat');
    expect(screen.getByTestId('apps-row-chat').querySelector('[data-testid=app-choose]')?.getAttribute('aria-pressed')).toBe('true');
  });
});
