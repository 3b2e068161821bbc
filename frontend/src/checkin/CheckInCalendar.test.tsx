import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { deferred } from '@/test/helpers';
import { CheckInCalendar } from './CheckInCalendar';
import type { CheckIn } from './types';

let shell: ReturnType<typeof installFakeShell> | null = null;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 0, 15, 12));
});
afterEach(() => {
  shell?.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const row = (date: string, tier: CheckIn['tier'], isValid = true): CheckIn => ({
  date, activeSec: 1, focusSec: 1, efficiency: 1, isValid, isMakeup: false, createdAt: '2026-01-01T00:00:00Z', tier, basePoints: 5, bonusMultiplier: 1, totalPoints: 5,
});

describe('CheckInCalendar', () => {
  it('shows the month it loaded, with tier marks, shields and header counts', async () => {
    shell = installFakeShell({
      get_month_check_ins: () => [row('2026-01-02', 'perfect'), row('2026-01-03', 'basic'), row('2026-01-04', 'quality', false)],
      get_shield_usage: () => ['2026-01-04', '2026-01-05'],
    });
    render(<CheckInCalendar />);
    await act(async () => {});
    expect(shell.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['get_month_check_ins', { year: 2026, month: 1 }],
      ['get_shield_usage', { year: 2026, month: 1 }],
    ]);
    expect(screen.getByTestId('calendar-month').textContent).toBe('1/2026');
    expect(screen.getByTestId('calendar-count').textContent).toBe('2 check-ins');
    expect(screen.getByTestId('calendar-perfect').textContent).toBe('1');
    const mark = (d: string) => screen.getByTestId(`day-${d}`).dataset.mark;
    expect([mark('2026-01-02'), mark('2026-01-03'), mark('2026-01-04'), mark('2026-01-05'), mark('2026-01-06')]).toEqual([
      'perfect', 'basic', 'protected', 'protected', undefined,
    ]);
    expect(screen.getByTestId('day-2026-01-15').className).toContain('ring-primary/50');
  });

  it('goes back into December of the previous year and ignores a late answer for a month no longer shown', async () => {
    const slow = deferred<CheckIn[]>();
    shell = installFakeShell({
      get_month_check_ins: ({ month }) => (month === 12 ? slow.promise : [row(`2025-${month === 11 ? '11' : '01'}-03`, 'standard')]),
      get_shield_usage: () => [],
    });
    render(<CheckInCalendar />);
    await act(async () => {});
    fireEvent.click(screen.getByTestId('calendar-prev'));
    await act(async () => {});
    expect(shell.calls.at(-2)?.args).toEqual({ year: 2025, month: 12 });
    fireEvent.click(screen.getByTestId('calendar-prev'));
    await act(async () => {});
    expect(screen.getByTestId('calendar-month').textContent).toBe('11/2025');
    expect(screen.getByTestId('day-2025-11-03').dataset.mark).toBe('standard');
    // December answers only now, while November is on screen
    await act(async () => slow.resolve([row('2025-12-01', 'perfect'), row('2025-11-04', 'perfect')]));
    expect(screen.getByTestId('day-2025-11-04').dataset.mark).toBeUndefined();
    expect(screen.getByTestId('calendar-count').textContent).toBe('1 check-in');
  });

  it('keeps the grid unmarked and logs when a load fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    shell = installFakeShell({
      get_month_check_ins: () => [row('2026-01-03', 'basic')],
      get_shield_usage: ({ month }) => {
        if (month === 2) throw 'db locked';
        return [];
      },
    });
    render(<CheckInCalendar />);
    await act(async () => {});
    fireEvent.click(screen.getByTestId('calendar-next'));
    await act(async () => {});
    expect(error).toHaveBeenCalledWith('加载打卡数据失败:', 'db locked');
    expect(screen.getByTestId('calendar-count').textContent).toBe('0 check-ins');
    expect(screen.queryAllByTestId(/^day-/).some((d) => d.dataset.mark)).toBe(false);
    fireEvent.click(screen.getByTestId('calendar-today'));
    await act(async () => {});
    expect(screen.getByTestId('day-2026-01-03').dataset.mark).toBe('basic');
  });
});
