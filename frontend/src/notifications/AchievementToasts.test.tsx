import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { useUiStore } from '@/stores/ui';
import { AchievementToasts } from './AchievementToasts';
import { achievement } from '@/achievements/testFixtures';
import { raise, tick } from '@/test/helpers';

const toastName = () => screen.queryByTestId('toast-name')?.textContent ?? null;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.useFakeTimers();
  useUiStore.setState({ currentView: 'dashboard' });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('unlock toasts', () => {
  it('shows one toast at a time for 5 s, keeping the slot when one is closed early', async () => {
    render(<AchievementToasts />);
    raise('achievement-unlocked', achievement('a', 'epic', '<b>A</b>'));
    raise('achievement-unlocked', achievement('b', 'legendary'));
    raise('achievement-unlocked', achievement('c', 'rare'));
    expect(toastName()).toBe('<b>A</b>');
    expect(screen.getByTestId('achievement-toast').textContent).toContain('Epic');
    expect(screen.getByTestId('achievement-toast').textContent).toContain('+50');
    await tick(4999);
    expect(toastName()).toBe('<b>A</b>');
    await tick(1);
    expect(toastName()).toBe('Name b');
    fireEvent.click(screen.getByTestId('toast-close'));
    expect(toastName()).toBeNull();
    expect(useUiStore.getState().currentView).toBe('dashboard');
    await tick(4999);
    expect(toastName()).toBeNull();
    await tick(1);
    expect(toastName()).toBe('Name c');
    fireEvent.click(screen.getByTestId('achievement-toast'));
    expect(toastName()).toBeNull();
    expect(useUiStore.getState().currentView).toBe('achievements');
  });
});

describe('unlock announcements', () => {
  it('tell a screen reader each unlock through a live region that is there before it', async () => {
    render(<AchievementToasts />);
    const region = screen.getByRole('status');
    expect(region.getAttribute('aria-live')).toBe('polite');
    expect(region.textContent).toBe('');
    raise('achievement-unlocked', achievement('a', 'epic', 'First light'));
    expect(screen.getByRole('status')).toBe(region);
    expect(region.textContent).toBe('Achievement Unlocked! First light');
    await tick(5000);
    expect(region.textContent).toBe('');
  });
});
