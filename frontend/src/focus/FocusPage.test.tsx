import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import i18n from '@/i18n';
import { useUiStore } from '@/stores/ui';
import { FocusPage } from './FocusPage';
import { FOCUS_PRESETS_KEY, saveFocusPresets } from './presets';
import { installFocusShell } from './testShell';
import type { FocusHistoryItem, FocusSession, GoalWithProgress } from './types';

let shell: ReturnType<typeof installFocusShell> | null = null;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  shell?.remove();
  window.localStorage.removeItem(FOCUS_PRESETS_KEY);
  vi.restoreAllMocks();
  vi.useRealTimers();
  useUiStore.setState({ currentView: 'dashboard', settingsTab: null });
});

const flush = () => act(async () => {});
const iso = (ms: number) => new Date(ms).toISOString().replace('Z', '+00:00');
const text = (id: string) => screen.getByTestId(id).textContent;

const historyItem = (id: string, startedMs: number, actualSec: number, status = 'completed'): FocusHistoryItem => ({
  id, startedAt: iso(startedMs), targetSec: 1500, actualSec, focusRate: 1, interruptionCount: 0, status,
});

const goal: GoalWithProgress = {
  goalId: 'g1', goalType: 'daily_focus', name: 'Deep work', targetValue: 7200, targetUnit: 'seconds', categoryId: null,
  isLimit: false, enabled: true, createdAt: '2026-01-01T00:00:00Z', updatedAt: '2026-01-01T00:00:00Z',
  progress: { id: 'g1_x', goalId: 'g1', date: 'x', currentValue: 3900, targetValue: 7200, completed: false, completedAt: null },
};

function nativeSide(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  let active: FocusSession | null = null;
  const history: FocusHistoryItem[] = [];
  const handlers: Record<string, (args: Record<string, unknown>) => unknown> = {
    get_focus_history: () => [...history],
    get_focus_rules: () => [[], []],
    get_goals_with_progress: () => [],
    get_active_focus_session: () => active,
    get_top_apps_range: () => [],
    start_focus_session: (args) => {
      active = { id: `s${history.length + 1}`, startedAt: iso(Date.now()), targetSec: Number(args.targetSec), status: 'active', endedAt: null, goalId: null };
      return active;
    },
    end_focus_session: (args) => {
      if (active) history.unshift(historyItem(active.id, Date.now(), 60, String(args.status)));
      active = null;
      return null;
    },
    get_focus_session_report: () => null,
    get_pending_milestones: () => [],
    mark_milestones_seen: () => null,
    ...overrides,
  };
  return {
    handlers,
    setActive: (s: FocusSession | null) => {
      active = s;
    },
    history,
  };
}

describe('FocusPage', () => {
  it('shows the week, the goal, recent sessions and the blocked apps by their own names', async () => {
    const now = Date.now();
    const side = nativeSide({
      get_focus_history: () => [
        historyItem('a', now - 60_000, 1500),
        historyItem('b', now - 2 * 86_400_000, 600, 'cancelled'),
        historyItem('c', now - 8 * 86_400_000, 3000),
        historyItem('d', now - 9 * 86_400_000, 3000),
      ],
      get_goals_with_progress: () => [{ ...goal, goalType: 'daily_active' }, { ...goal, enabled: false, goalId: 'off' }, goal],
      get_focus_rules: () => [[
        { ruleId: 'r1', pattern: 'game.exe', matchType: 'process', isWhitelist: false },
        { ruleId: 'r2', pattern: 'video.example', matchType: 'domain', isWhitelist: false },
        { ruleId: 'r3', pattern: 'chat', matchType: 'process', isWhitelist: false },
      ], [{ ruleId: 'w', pattern: 'code', matchType: 'process', isWhitelist: true }]],
      get_top_apps_range: () => [{ appId: 'g', processName: 'Game.EXE', displayName: 'Space Game', iconPath: null, totalSeconds: 1, percentage: 1 }],
    });
    shell = installFocusShell(side.handlers);
    render(<FocusPage />);
    await flush();
    expect(text('focus-trend-total')).toBe('0h 35m');
    expect(screen.getAllByTestId('focus-trend-bar')).toHaveLength(7);
    expect(text('focus-goal-value')).toBe('1h 5m / 2h 0m');
    expect(within(screen.getByTestId('focus-goal')).getByRole('progressbar').getAttribute('aria-valuenow')).toBe(String((3900 / 7200) * 100));
    const recent = screen.getAllByTestId('focus-recent-item').map((e) => e.textContent);
    expect(recent).toHaveLength(3);
    expect(recent[0]).toContain('25 min');
    expect(recent[1]).toContain('10 min (gave up)');
    const pills = screen.getAllByTestId('focus-rule-pill');
    expect(pills.map((p) => [p.lastChild?.textContent, p.title])).toEqual([
      ['Space Game', 'Space Game (game.exe)'], ['video.example', 'video.example'], ['chat', 'chat'],
    ]);
    const range = shell.calls.find((c) => c.cmd === 'get_top_apps_range')!.args;
    expect(range.limit).toBe(200);
    expect(Date.parse(String(range.endDate)) - Date.parse(String(range.startDate))).toBe(29 * 86_400_000);
  });

  it('counts every session of a busy week in the trend and still lists from the latest fifty', async () => {
    // `perDay` completed 25-minute sessions on each of the six days before today, then `older` ones before the week.
    const sessions = (perDay: number[], older: number) => {
      const now = new Date();
      const at = (daysBack: number, i: number) => new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysBack, 8, i * 30).getTime();
      const list = perDay.flatMap((n, d) => Array.from({ length: n }, (_, i) => historyItem(`w${d}-${i}`, at(d + 1, n - i), 1500)));
      return [...list, ...Array.from({ length: older }, (_, i) => historyItem(`o${i}`, at(8 + Math.floor(i / 10), 10 - (i % 10)), 1500))];
    };
    const limits = () => shell!.calls.filter((c) => c.cmd === 'get_focus_history').map((c) => c.args.limit);
    const show = async (list: FocusHistoryItem[]) => {
      const side = nativeSide();
      side.history.push(...list);
      side.handlers.get_focus_history = (args) => side.history.slice(0, Number(args.limit));
      shell = installFocusShell(side.handlers);
      const view = render(<FocusPage />);
      await flush();
      return view;
    };

    // 58 sessions in six days: the first fifty end inside the week.
    const busy = await show(sessions([10, 10, 10, 10, 9, 9], 5));
    expect(text('focus-trend-total')).toBe('24h 10m');
    expect(limits()).toEqual([50, 200]);
    expect(screen.getAllByTestId('focus-recent-item')).toHaveLength(3);
    // A session that ends reloads the list and the week with it.
    fireEvent.click(screen.getByTestId('focus-start'));
    await flush();
    fireEvent.click(screen.getByTestId('focus-cancel'));
    await act(async () => fireEvent.click(screen.getByTestId('focus-confirm-cancel')));
    await flush();
    expect(text('focus-trend-total')).toBe('24h 11m');
    expect(limits()).toEqual([50, 200, 50, 200]);
    busy.unmount();
    shell!.remove();

    // Fifty that reach back before the week are enough: one read.
    await show(sessions([8, 8, 8, 8, 8, 0], 30));
    expect(text('focus-trend-total')).toBe('16h 40m');
    expect(limits()).toEqual([50]);
  });

  it('titles the trend bars with the minutes in the interface language', async () => {
    await i18n.changeLanguage('zh-CN');
    const now = new Date();
    const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, 12).getTime();
    shell = installFocusShell(nativeSide({ get_focus_history: () => [historyItem('a', yesterday, 1500)] }).handlers);
    render(<FocusPage />);
    await flush();
    const titles = () => screen.getAllByTestId('focus-trend-bar').map((b) => b.title);
    expect(titles()).toEqual(['0 分钟', '0 分钟', '0 分钟', '0 分钟', '0 分钟', '25 分钟', '0 分钟']);
    await act(async () => {
      await i18n.changeLanguage('en-US');
    });
    expect(titles()[5]).toBe('25 min');
  });

  it('shows failed reads with a retry instead of no sessions, no goal and no rules', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let failing = true;
    const read = (value: () => unknown) => () => {
      if (failing) throw 'database is locked';
      return value();
    };
    const now = Date.now();
    const side = nativeSide({
      get_focus_history: read(() => [historyItem('a', now - 60_000, 1500)]),
      get_goals_with_progress: read(() => [goal]),
      get_focus_rules: read(() => [[{ ruleId: 'r1', pattern: 'chat', matchType: 'process', isWhitelist: false }], []]),
    });
    shell = installFocusShell(side.handlers);
    render(<FocusPage />);
    await flush();
    for (const id of ['focus-trend-load-error', 'focus-recent-load-error', 'focus-goal-load-error', 'focus-rules-load-error']) {
      expect(screen.getByTestId(id).getAttribute('role')).toBe('alert');
    }
    expect(screen.queryByTestId('focus-rules-empty')).toBeNull();
    expect(screen.queryByTestId('focus-create-goal')).toBeNull();
    expect(screen.queryByText('No completed sessions yet')).toBeNull();
    expect(screen.queryByText('No sessions in the past week')).toBeNull();
    failing = false;
    await act(async () => fireEvent.click(screen.getByTestId('focus-recent-load-error-retry')));
    await act(async () => fireEvent.click(screen.getByTestId('focus-goal-load-error-retry')));
    await act(async () => fireEvent.click(screen.getByTestId('focus-rules-load-error-retry')));
    expect(screen.getAllByTestId('focus-recent-item')).toHaveLength(1);
    expect(text('focus-trend-total')).toBe('0h 25m');
    expect(text('focus-goal-value')).toBe('1h 5m / 2h 0m');
    expect(screen.getAllByTestId('focus-rule-pill')).toHaveLength(1);
  });

  it('completes an adopted session whose time has passed, capped at its target', async () => {
    const side = nativeSide({ get_focus_session_report: () => ({ interruptionCount: 4 }) });
    side.setActive({ id: 'old', startedAt: iso(Date.now() - 3 * 3600_000), targetSec: 1500, status: 'active', endedAt: null, goalId: null });
    shell = installFocusShell(side.handlers);
    render(<FocusPage />);
    await flush();
    await flush();
    expect(shell.calls.find((c) => c.cmd === 'end_focus_session')?.args).toEqual({ status: 'completed' });
    expect(shell.calls.find((c) => c.cmd === 'get_focus_session_report')?.args).toEqual({ sessionId: 'old' });
    expect(text('focus-summary-line')).toBe('25 min · 4 distractions');
    // A completed session mounts a milestone celebration host, which polls at once.
    expect(shell.count('get_pending_milestones')).toBe(1);
    expect(shell.count('get_focus_history')).toBe(2);
    expect(shell.count('get_goals_with_progress')).toBe(2);
  });

  it('resumes the countdown of a running session it finds at mount', async () => {
    // The clock held, so that a slow render does not take a second off the figures.
    vi.useFakeTimers({ toFake: ['Date'] });
    const side = nativeSide();
    // Begun half a second into a second: the clock shows the whole seconds left, rounded up.
    side.setActive({ id: 'run', startedAt: iso(Date.now() - 10 * 60_000 - 500), targetSec: 1500, status: 'active', endedAt: null, goalId: null });
    shell = installFocusShell(side.handlers);
    render(<FocusPage />);
    await flush();
    expect(text('focus-clock')).toBe('15:00');
    expect(text('focus-progress')).toBe('10 of 25 min');
    // The ring draws the time left as it is, 899.5 s, not the clock's 900: rounded, it would lag
    // by up to a second more than its glide.
    expect(Number(screen.getByTestId('focus-ring').getAttribute('stroke-dashoffset'))).toBeCloseTo(2 * Math.PI * 90 * (899.5 / 1500), 6);
    expect(screen.queryByTestId('focus-presets')).toBeNull();
    expect(shell.count('end_focus_session')).toBe(0);
  });

  it('runs a session: counts distractions, shows the toast and sums them when the report is missing', async () => {
    const side = nativeSide({
      get_focus_session_report: () => {
        throw 'no report';
      },
    });
    shell = installFocusShell(side.handlers);
    saveFocusPresets([15, 45]);
    render(<FocusPage />);
    await flush();
    fireEvent.click(screen.getByTestId('focus-preset-45'));
    expect(text('focus-clock')).toBe('45:00');
    fireEvent.click(screen.getByTestId('focus-start'));
    await flush();
    expect(shell.calls.find((c) => c.cmd === 'start_focus_session')?.args).toEqual({ targetSec: 2700 });
    expect(screen.queryByTestId('focus-presets')).toBeNull();
    expect(text('focus-progress')).toBe('0 of 45 min');
    act(() => {
      shell!.emit('distraction_detected', 'Video Player');
      shell!.emit('distraction_detected', 'Chat');
      shell!.emit('distraction_intercept', 'Chat');
    });
    expect(text('focus-distraction-toast')).toContain('Switched to Chat');
    expect(text('focus-detected-count')).toBe('2');
    expect(text('focus-intercept-count')).toBe('1');
    fireEvent.click(screen.getByTestId('focus-cancel'));
    fireEvent.click(screen.getByTestId('focus-back'));
    expect(screen.getByTestId('focus-cancel')).toBeTruthy();
    fireEvent.click(screen.getByTestId('focus-cancel'));
    fireEvent.click(screen.getByTestId('focus-confirm-cancel'));
    await flush();
    expect(shell.calls.find((c) => c.cmd === 'end_focus_session')?.args).toEqual({ status: 'cancelled' });
    expect(text('focus-summary-line')).toBe('0 min · 3 distractions');
    expect(shell.count('get_pending_milestones')).toBe(0);
    expect(screen.queryByTestId('focus-distraction-toast')).toBeNull();
    expect(screen.getAllByTestId('focus-recent-item')[0].textContent).toContain('(gave up)');
  });

  it('keeps the session shown with the error when it cannot be ended, and ends it on retry', async () => {
    let fail = true;
    const side = nativeSide();
    const end = side.handlers.end_focus_session;
    side.handlers.end_focus_session = (args) => {
      if (fail) throw '结束专注会话失败: database is locked';
      return end(args);
    };
    shell = installFocusShell(side.handlers);
    render(<FocusPage />);
    await flush();
    fireEvent.click(screen.getByTestId('focus-start'));
    await flush();
    fireEvent.click(screen.getByTestId('focus-cancel'));
    fireEvent.click(screen.getByTestId('focus-confirm-cancel'));
    await flush();
    expect(screen.queryByTestId('focus-summary')).toBeNull();
    expect(text('focus-end-error')).toContain('database is locked');
    expect(text('focus-progress')).toBe('0 of 25 min');
    expect(screen.getByTestId('focus-confirm-cancel')).toBeTruthy();
    fail = false;
    fireEvent.click(screen.getByTestId('focus-end-retry'));
    await flush();
    expect(shell.calls.filter((c) => c.cmd === 'end_focus_session').map((c) => c.args.status)).toEqual(['cancelled', 'cancelled']);
    expect(screen.getByTestId('focus-summary')).toBeTruthy();
    expect(screen.queryByTestId('focus-end-error')).toBeNull();
  });

  it('stays idle with its history when a start fails', async () => {
    const side = nativeSide({
      get_focus_history: () => [historyItem('a', Date.now(), 1500)],
      start_focus_session: () => {
        throw 'locked';
      },
    });
    shell = installFocusShell(side.handlers);
    render(<FocusPage />);
    await flush();
    fireEvent.click(screen.getByTestId('focus-start'));
    await flush();
    expect(console.error).toHaveBeenCalledWith('start focus session failed', 'locked');
    expect(screen.getByTestId('focus-start')).toBeTruthy();
    expect(screen.getByTestId('focus-presets')).toBeTruthy();
    expect(screen.getAllByTestId('focus-recent-item')).toHaveLength(1);
  });

  it('follows preset changes and opens the focus settings', async () => {
    shell = installFocusShell(nativeSide().handlers);
    render(<FocusPage />);
    await flush();
    fireEvent.click(screen.getByTestId('focus-preset-50'));
    act(() => void saveFocusPresets([50, 10]));
    expect(screen.getByTestId('focus-preset-50').getAttribute('aria-pressed')).toBe('true');
    act(() => void saveFocusPresets([30]));
    expect(text('focus-clock')).toBe('30:00');
    fireEvent.click(within(screen.getByTestId('focus-rules')).getByTestId('focus-rules-manage'));
    expect(useUiStore.getState().settingsTab).toBe('focus');
    expect(useUiStore.getState().currentView).toBe('settings');
    fireEvent.click(screen.getByTestId('focus-create-goal'));
    expect(useUiStore.getState().currentView).toBe('goals');
  });
});

describe('FocusPage for the keyboard', () => {
  it('keeps the focus on the session buttons as they replace one another, never on the page', async () => {
    shell = installFocusShell(nativeSide().handlers);
    render(<FocusPage />);
    await flush();
    const start = screen.getByTestId('focus-start');
    start.focus();
    await act(async () => fireEvent.click(start));
    expect(document.activeElement).toBe(screen.getByTestId('focus-cancel'));
    fireEvent.click(screen.getByTestId('focus-cancel'));
    // The button turns into its confirmation; Escape takes it back.
    expect(document.activeElement).toBe(screen.getByTestId('focus-confirm-cancel'));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByTestId('focus-confirm-cancel')).toBeNull();
    expect(document.activeElement).toBe(screen.getByTestId('focus-cancel'));
    fireEvent.click(screen.getByTestId('focus-cancel'));
    await act(async () => fireEvent.click(screen.getByTestId('focus-confirm-cancel')));
    await flush();
    expect(screen.getByTestId('focus-summary')).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByTestId('focus-start'));
    // The summary going away under the keyboard leaves it on the start button too.
    screen.getByTestId('focus-summary-done').focus();
    fireEvent.click(screen.getByTestId('focus-summary-done'));
    expect(screen.queryByTestId('focus-summary')).toBeNull();
    expect(document.activeElement).toBe(screen.getByTestId('focus-start'));
  });

  it('leaves the focus alone when it is elsewhere', async () => {
    shell = installFocusShell(nativeSide().handlers);
    render(<FocusPage />);
    await flush();
    await act(async () => fireEvent.click(screen.getByTestId('focus-start')));
    expect(document.activeElement).toBe(document.body);
  });
});
