import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { InterceptOverlay } from './InterceptOverlay';
import { installFocusShell } from './testShell';
import type { FocusSession } from './types';

let shell: ReturnType<typeof installFocusShell> | null = null;
const START = Date.UTC(2026, 2, 1, 9, 0, 0);
const session: FocusSession = {
  id: 's1', startedAt: '2026-03-01T09:00:00+00:00', targetSec: 1500, status: 'active', endedAt: null, goalId: null,
};

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(START + 10 * 60_000);
  await i18n.changeLanguage('en-US');
});
afterEach(() => {
  shell?.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const flush = () => act(async () => {});
const tick = (ms: number) => act(async () => {
  vi.advanceTimersByTime(ms);
});
const breakButton = () => screen.getByTestId('intercept-break') as HTMLButtonElement;

async function intercept(app: string) {
  await act(async () => shell!.emit('distraction_intercept', app));
  await flush();
}

describe('InterceptOverlay', () => {
  it('names the app, shows the time left and holds the break back for five seconds', async () => {
    shell = installFocusShell({ get_active_focus_session: () => session, focus_grant_break: () => null });
    render(<InterceptOverlay />);
    await flush();
    expect(screen.queryByTestId('intercept-overlay')).toBeNull();
    await intercept('Game');
    expect(screen.getByTestId('intercept-body').textContent).toContain('You just switched to Game.');
    expect(screen.getByTestId('intercept-remaining').textContent).toBe('15:00 left');
    const labels = [breakButton().textContent];
    for (let i = 0; i < 5; i++) {
      expect(breakButton().disabled).toBe(true);
      await tick(1000);
      labels.push(breakButton().textContent);
    }
    expect(labels).toEqual([
      'Give me 5 minutes (5s)', 'Give me 5 minutes (4s)', 'Give me 5 minutes (3s)', 'Give me 5 minutes (2s)',
      'Give me 5 minutes (1s)', 'Give me 5 minutes',
    ]);
    expect(breakButton().disabled).toBe(false);
    expect(screen.getByTestId('intercept-remaining').textContent).toBe('14:55 left');
    fireEvent.click(breakButton());
    await flush();
    expect(shell.calls.find((c) => c.cmd === 'focus_grant_break')?.args).toEqual({ seconds: 300 });
    expect(screen.queryByTestId('intercept-overlay')).toBeNull();
  });

  it('restarts the wait on a new intercept and keeps the last session when none is active', async () => {
    let active: FocusSession | null = session;
    shell = installFocusShell({ get_active_focus_session: () => active });
    render(<InterceptOverlay />);
    await flush();
    await intercept('Game');
    await tick(3000);
    active = null;
    await intercept('Video');
    expect(breakButton().textContent).toBe('Give me 5 minutes (5s)');
    expect(screen.getByTestId('intercept-body').textContent).toContain('Video');
    expect(screen.getByTestId('intercept-remaining').textContent).toBe('14:57 left');
  });

  it('shows no time line without any session and closes on failed choices too', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    shell = installFocusShell({
      get_active_focus_session: () => {
        throw 'database locked';
      },
      focus_return_to_app: () => {
        throw 'no window';
      },
      focus_grant_break: () => {
        throw 'busy';
      },
    });
    render(<InterceptOverlay />);
    await flush();
    await intercept('Game');
    expect(screen.queryByTestId('intercept-remaining')).toBeNull();
    fireEvent.click(screen.getByTestId('intercept-return'));
    await flush();
    expect(screen.queryByTestId('intercept-overlay')).toBeNull();
    expect(console.error).toHaveBeenCalledWith('focus_return_to_app failed', 'no window');
    await intercept('Game');
    await tick(5000);
    fireEvent.click(breakButton());
    await flush();
    expect(screen.queryByTestId('intercept-overlay')).toBeNull();
    expect(console.error).toHaveBeenCalledWith('focus_grant_break failed', 'busy');
  });

  it('ignores keys and clicks beside the card', async () => {
    shell = installFocusShell({ get_active_focus_session: () => session });
    render(<InterceptOverlay />);
    await flush();
    await intercept('Game');
    fireEvent.keyDown(document.body, { key: 'Escape' });
    fireEvent.click(screen.getByTestId('intercept-overlay'));
    expect(screen.getByTestId('intercept-overlay')).toBeTruthy();
  });
});
