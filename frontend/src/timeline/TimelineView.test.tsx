import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { addDays, format } from 'date-fns';
import i18n from '@/i18n';
import { useUiStore } from '@/stores/ui';
import { installFakeShell } from '@/test/fakeShell';
import { ROWS_STEP, TimelineView } from './TimelineView';
import type { TimelineItem } from './types';

const today = new Date();
const yesterday = addDays(today, -1);
const key = (d: Date) => format(d, 'yyyy-MM-dd');

function item(id: string, day: Date, from: string, to: string, app = 'code', idle = false): TimelineItem {
  const at = (hm: string) => new Date(`${key(day)}T${hm}`).toISOString();
  return {
    id, start: at(from), end: at(to),
    appInfo: { appId: app, processName: `${app}.exe`, displayName: app.toUpperCase(), iconPath: null },
    category: null, productivityScore: 0.7, isIdle: idle, title: null, domain: idle ? null : 'example.com', pageTitle: null,
  };
}

let shell: ReturnType<typeof installFakeShell> | null = null;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.spyOn(console, 'error').mockImplementation(() => {});
  useUiStore.setState({ selectedDate: today });
});
afterEach(() => {
  shell?.remove();
  vi.restoreAllMocks();
});

describe('TimelineView', () => {
  it('keeps the selected date\'s events when an earlier date answers last', async () => {
    const pending = new Map<string, (v: unknown) => void>();
    shell = installFakeShell({ get_timeline: (a) => new Promise((r) => pending.set(String(a.date), r)) });
    useUiStore.setState({ selectedDate: yesterday });
    render(<TimelineView />);
    await act(async () => {});
    act(() => useUiStore.setState({ selectedDate: today }));
    await act(async () => {});
    await act(async () => pending.get(key(today))?.([item('t1', today, '09:00:00', '09:30:00', 'today')]));
    await act(async () => pending.get(key(yesterday))?.([item('y1', yesterday, '10:00:00', '10:30:00', 'yesterday')]));
    expect(screen.getAllByTestId('timeline-event').map((e) => e.textContent)).toEqual([expect.stringContaining('TODAY')]);
  });

  it('builds a long list as it is scrolled, latest first', async () => {
    const count = ROWS_STEP * 2 + 10;
    const items = Array.from({ length: count }, (_, i) => {
      const at = (m: number) => `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}:00`;
      return item(`e${i}`, today, at(i * 2), at(i * 2 + 1), `app${i}`);
    });
    shell = installFakeShell({ get_timeline: () => items });
    render(<TimelineView />);
    await act(async () => {});
    const rows = () => screen.getAllByTestId('timeline-event');
    expect(rows()).toHaveLength(ROWS_STEP);
    expect(rows()[0].textContent).toContain(`APP${count - 1}`);
    const list = rows()[0].closest('ul')!.parentElement!;
    fireEvent.scroll(list);
    expect(rows()).toHaveLength(ROWS_STEP * 2);
    fireEvent.scroll(list);
    expect(rows()).toHaveLength(count);
    expect(rows()[count - 1].textContent).toContain('APP0');
  });

  it('shows empty states for an empty day, and a failed read with a retry instead of another day\'s or no activity', async () => {
    let fail = false;
    shell = installFakeShell({
      get_timeline: (a) => {
        if (fail) throw '获取时间线失败: locked';
        return a.date === key(today) ? [item('e1', today, '09:00:00', '09:20:00')] : [];
      },
    });
    useUiStore.setState({ selectedDate: yesterday });
    render(<TimelineView />);
    await act(async () => {});
    expect(screen.getByText('No timeline data')).toBeTruthy();
    expect(screen.getByText('No activity records')).toBeTruthy();
    act(() => useUiStore.setState({ selectedDate: today }));
    await act(async () => {});
    expect(screen.getAllByTestId('timeline-event')).toHaveLength(1);
    fail = true;
    act(() => useUiStore.setState({ selectedDate: addDays(today, -2) }));
    await act(async () => {});
    expect(console.error).toHaveBeenCalledWith('获取时间线失败:', '获取时间线失败: locked');
    expect(screen.queryAllByTestId('timeline-event')).toHaveLength(0);
    expect(screen.queryByText('No activity records')).toBeNull();
    expect(screen.queryByText('No timeline data')).toBeNull();
    expect(screen.getByTestId('timeline-strip-load-error').textContent).toContain('Could not load this data.');
    fail = false;
    act(() => useUiStore.setState({ selectedDate: today }));
    await act(async () => {});
    expect(screen.getAllByTestId('timeline-event')).toHaveLength(1);
    expect(screen.queryByTestId('timeline-load-error')).toBeNull();

    // Retry reads the day again.
    fail = true;
    act(() => useUiStore.setState({ selectedDate: yesterday }));
    await act(async () => {});
    fail = false;
    await act(async () => fireEvent.click(screen.getByTestId('timeline-load-error-retry')));
    expect(screen.getByText('No activity records')).toBeTruthy();
  });

  it('lists events latest first, expands one row at a time and sums hours per application', async () => {
    shell = installFakeShell({
      get_timeline: () => [
        item('a', today, '09:00:00', '09:20:00', 'code'),
        item('b', today, '09:20:00', '09:25:00', 'code', true),
        item('c', today, '10:00:00', '10:01:30', 'chrome'),
      ],
    });
    render(<TimelineView />);
    await act(async () => {});
    const rows = screen.getAllByTestId('timeline-event');
    expect(rows[0].textContent).toContain('CHROME');
    expect(rows[0].textContent).toContain('90s');
    expect(rows[0].textContent).toContain('Efficiency 70%');
    expect(rows[1].textContent).toContain('Idle');
    // An expanded row offers only what has a command behind it: the
    // application's category, in the categories tab's picker. An idle
    // stretch has no application, so nothing.
    fireEvent.click(rows[0].querySelector('button')!);
    expect(rows[0].querySelectorAll('button')).toHaveLength(2);
    expect(screen.queryByText('Merge with Previous')).toBeNull();
    expect(screen.queryByText('Mark as Private')).toBeNull();
    fireEvent.click(rows[1].querySelector('button')!);
    expect(screen.queryByTestId('timeline-edit-category')).toBeNull();
    expect(rows[1].querySelectorAll('button')).toHaveLength(1);
    fireEvent.click(rows[2].querySelector('button')!);
    expect(rows[0].querySelectorAll('button')).toHaveLength(1);
    fireEvent.click(screen.getByTestId('timeline-edit-category'));
    expect(useUiStore.getState()).toMatchObject({ currentView: 'settings', settingsTab: 'categories', categoryFor: 'code' });
    useUiStore.setState({ currentView: 'timeline', settingsTab: null, categoryFor: null });

    fireEvent.click(screen.getByTestId('detail-mode-hourlyApp'));
    const hours = screen.getAllByTestId('timeline-hour').map((h) => h.textContent);
    expect(hours[0]).toContain('10:00 - 11:00');
    expect(hours[0]).toContain('Total 1.5m');
    expect(hours[1]).toContain('Total 25.0m');
    expect(hours[1]).toContain('25.0m');
  });

  it('opens the full-screen strip with a legend and shares the slot size with the page', async () => {
    shell = installFakeShell({ get_timeline: () => [item('a', today, '09:00:00', '09:45:00', 'code')] });
    render(<TimelineView />);
    await act(async () => {});
    expect(screen.getAllByTestId('timeline-slot')).toHaveLength(48);
    fireEvent.click(screen.getByTestId('timeline-fullscreen'));
    expect(screen.getByTestId('timeline-dialog').textContent).toContain(`Visual Timeline - ${format(today, 'MMM d, yyyy')}`);
    expect(screen.getByTestId('timeline-legend').textContent).toBe('CODE');
    fireEvent.click(screen.getByTestId('granularity-dialog-5min'));
    fireEvent.click(screen.getByTestId('timeline-dialog-close'));
    expect(screen.queryByTestId('timeline-dialog')).toBeNull();
    expect(screen.getAllByTestId('timeline-slot')).toHaveLength(288);
  });

  it.each([
    ['en-US', ['Activity segments, latest first', 'App time per hour', 'Timeline and legend of the day']],
    ['zh-CN', ['活动明细（最新的在前）', '每小时的应用时长', '当天的时间线与图例']],
  ])('in %s, the list and the full-screen strip, which scroll in their own boxes, are tab stops named for what they hold', async (lang, names) => {
    await i18n.changeLanguage(lang);
    shell = installFakeShell({ get_timeline: () => [item('a', today, '09:00:00', '09:45:00', 'code')] });
    render(<TimelineView />);
    await act(async () => {});
    const stop = (name: string) => screen.getByRole('region', { name }).tabIndex;
    expect(stop(names[0])).toBe(0);
    fireEvent.click(screen.getByTestId('detail-mode-hourlyApp'));
    expect(stop(names[1])).toBe(0);
    fireEvent.click(screen.getByTestId('timeline-fullscreen'));
    expect(stop(names[2])).toBe(0);
  });
});
