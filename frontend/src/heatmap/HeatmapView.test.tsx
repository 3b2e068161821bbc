import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { format, subDays } from 'date-fns';
import '@/i18n';
import { chartThemeFor } from '@/components/charts/chartPalette';
import { useUiStore } from '@/stores/ui';
import { failingUntilRecovered, installFakeShell } from '@/test/fakeShell';
import { HeatmapView } from './HeatmapView';
import { hourlyOption, hourlyTooltip } from './hourlyOption';

// jsdom has no canvas: the chart element is replaced by a plain block.
vi.mock('@/components/charts/EChart', () => ({
  EChart: (props: { 'data-testid'?: string }) => <div data-testid={props['data-testid']} />,
}));

const key = (n: number) => format(subDays(new Date(), n), 'yyyy-MM-dd');

let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.remove();
  shell = null;
  vi.restoreAllMocks();
});

describe('HeatmapView', () => {
  it('loads the last 365 days once and shows the figures', async () => {
    useUiStore.getState().setLanguage('en-US');
    shell = installFakeShell({
      get_heatmap_data: () => [
        { date: key(1), hours: [{ hour: 9, activeSec: 3600, idleSec: 0, productivityScore: 0.7 }] },
        { date: key(0), hours: [{ hour: 10, activeSec: 7200, idleSec: 60, productivityScore: 0.35 }] },
      ],
    });
    render(<HeatmapView />);
    await screen.findByTestId('heatmap-calendar');
    expect(shell.calls).toEqual([{ cmd: 'get_heatmap_data', args: { startDate: key(364), endDate: key(0) } }]);
    expect(screen.getByTestId('heatmap-current-streak-value').textContent).toBe('2 days');
    expect(screen.getByTestId('heatmap-total-active-value').textContent).toBe('3 hours');
    expect(screen.getByTestId('heatmap-avg-efficiency-value').textContent).toBe('53%');
    expect(screen.getByTestId('heatmap-active-days-value').textContent).toBe('2/365');
    expect(screen.getByTestId('heatmap-best').textContent).toContain('2h 0m');

    fireEvent.change(screen.getByTestId('heatmap-range'), { target: { value: '30d' } });
    fireEvent.click(screen.getByTestId('heatmap-metric-productivity'));
    expect(screen.getByTestId('heatmap-active-days-value').textContent).toBe('2/30');
    expect(screen.getByTestId('heatmap-best').textContent).toContain('70%');
    fireEvent.click(screen.getByTestId('heatmap-mode-hourly'));
    expect(screen.getByTestId('heatmap-hourly')).toBeTruthy();
    expect(shell.calls).toHaveLength(1);
  });

  it('shows a failed load with a retry instead of an empty year, then the data once it comes', async () => {
    useUiStore.getState().setLanguage('en-US');
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const read = failingUntilRecovered('获取热力图失败: disk I/O error', () => [
      { date: key(0), hours: [{ hour: 10, activeSec: 7200, idleSec: 0, productivityScore: 0.7 }] },
    ]);
    shell = installFakeShell({ get_heatmap_data: read });
    render(<HeatmapView />);
    await screen.findByTestId('heatmap-load-error');
    expect(error).toHaveBeenCalledWith('[Heatmap] 获取热力图数据失败:', '获取热力图失败: disk I/O error');
    // Neither "no heatmap data" nor figures of 0 days and 0 hours.
    expect(screen.queryByTestId('heatmap-empty')).toBeNull();
    expect(screen.queryByTestId('heatmap-total-active')).toBeNull();
    expect(screen.queryByTestId('heatmap-best')).toBeNull();
    read.recover();
    fireEvent.click(screen.getByTestId('heatmap-load-error-retry'));
    await screen.findByTestId('heatmap-calendar');
    expect(screen.getByTestId('heatmap-total-active-value').textContent).toBe('2 hours');
  });

  it('issues no command outside the desktop shell', async () => {
    await act(async () => {
      render(<HeatmapView />);
    });
    expect(screen.getByTestId('heatmap-empty')).toBeTruthy();
  });
});

describe('hourly chart', () => {
  it('escapes the texts of its tooltip and keeps the last hour as 23:00 - 24:00', () => {
    expect(hourlyTooltip('<b>3/5</b>', 23, 'Active: 5 min')).toBe('&lt;b&gt;3/5&lt;/b&gt;<br/>23:00 - 24:00<br/>Active: 5 min');
    const option = hourlyOption([[23, 0, 5]], ['3/5 Thu'], 5, chartThemeFor(true, 262), (v) => `<i>${v}</i>`) as {
      tooltip: { formatter: (p: unknown) => string };
      visualMap: { inRange: { color: string[] } };
    };
    expect(option.tooltip.formatter({ value: [23, 0, 5] })).toBe('3/5 Thu<br/>23:00 - 24:00<br/>&lt;i&gt;5&lt;/i&gt;');
    expect(option.visualMap.inRange.color).toEqual(['hsl(262, 18%, 34%)', 'hsl(262, 26%, 44%)', 'hsl(262, 34%, 56%)', 'hsl(262, 38%, 62%)']);
  });
});
