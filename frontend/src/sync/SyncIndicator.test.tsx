import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { useUiStore } from '@/stores/ui';
import { HIDE_DELAY_MS, lastSyncText, SyncIndicator } from './SyncIndicator';

const props = { isSyncing: false, lastSyncAt: null as string | null, lastSyncError: null as string | null, retrySync: () => {} };

beforeEach(async () => {
  vi.useFakeTimers();
  useUiStore.setState({ language: 'en-US' });
  await i18n.changeLanguage('en-US');
});

afterEach(() => vi.useRealTimers());

describe('SyncIndicator', () => {
  it('fills while uploading, shows full after success and then hides', () => {
    const { rerender } = render(<SyncIndicator {...props} />);
    act(() => void vi.advanceTimersByTime(HIDE_DELAY_MS));
    expect(screen.queryByTestId('sync-indicator')).toBeNull();

    rerender(<SyncIndicator {...props} isSyncing />);
    act(() => void vi.advanceTimersByTime(3000));
    expect(Number(screen.getByTestId('sync-cloud').dataset.fill)).toBe(85);
    // Holding there, it asks for no more frames.
    expect(vi.getTimerCount()).toBe(0);
    fireEvent.mouseEnter(screen.getByTestId('sync-indicator'));
    expect(screen.getByRole('tooltip').textContent).toBe('Syncing...');

    rerender(<SyncIndicator {...props} lastSyncAt={new Date().toISOString()} />);
    expect(screen.getByTestId('sync-cloud').dataset.fill).toBe('100');
    expect(screen.getByRole('tooltip').textContent).toBe('Synced less than a minute ago');
    act(() => void vi.advanceTimersByTime(HIDE_DELAY_MS));
    // Hovered: the container and its tooltip stay, the cloud goes.
    expect(screen.queryByTestId('sync-cloud')).toBeNull();
    expect(screen.getByRole('tooltip').textContent).toContain('Synced');
    fireEvent.mouseLeave(screen.getByTestId('sync-indicator'));
    expect(screen.queryByTestId('sync-indicator')).toBeNull();
  });

  it('shows the retry button after a failure and calls retrySync', () => {
    const retrySync = vi.fn();
    render(<SyncIndicator {...props} lastSyncError="Sync failed" retrySync={retrySync} />);
    expect(screen.queryByTestId('sync-cloud')).toBeNull();
    fireEvent.mouseEnter(screen.getByTestId('sync-indicator'));
    expect(screen.getByRole('tooltip').textContent).toBe('Sync failed');
    fireEvent.click(screen.getByTestId('sync-retry'));
    expect(retrySync).toHaveBeenCalledTimes(1);
  });

  it('words the last sync time, also in the future and when unreadable', () => {
    const now = Date.now();
    expect(lastSyncText(new Date(now + 5 * 60_000).toISOString(), 'Synced', 'en-US')).toBe('Synced in 5 minutes');
    expect(lastSyncText('not a time', 'Synced', 'en-US')).toBe('Synced');
  });
});
