import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { DISMISSED_KEY, UpdateBanner } from './UpdateBanner';

let shell: ReturnType<typeof installFakeShell> | null = null;
const release = (version: string) => ({ available: true, currentVersion: '0.1.72', version, body: 'notes' });

beforeEach(async () => {
  vi.useFakeTimers();
  window.sessionStorage.clear();
  await i18n.changeLanguage('en-US');
});
afterEach(() => {
  shell?.remove();
  vi.useRealTimers();
});

async function mountAndWait() {
  const view = render(<UpdateBanner />);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(5000);
  });
  return view;
}

describe('UpdateBanner', () => {
  it('offers a newer release five seconds after mount and remembers a dismissal', async () => {
    shell = installFakeShell({ 'plugin:updater|check': () => release('0.1.73') });
    const first = await mountAndWait();
    expect(screen.getByText('0.1.73 is out — we recommend updating now.')).toBeTruthy();
    fireEvent.click(screen.getByText('Later'));
    expect(screen.queryByTestId('update-banner')).toBeNull();
    expect(window.sessionStorage.getItem(DISMISSED_KEY)).toBe('0.1.73');
    first.unmount();
    await mountAndWait();
    expect(screen.queryByTestId('update-banner')).toBeNull();
  });

  it('stays hidden when there is no release or the check fails', async () => {
    shell = installFakeShell({ 'plugin:updater|check': () => null });
    await mountAndWait();
    expect(screen.queryByTestId('update-banner')).toBeNull();
    shell.remove();
    shell = installFakeShell({});
    await mountAndWait();
    expect(screen.queryByTestId('update-banner')).toBeNull();
  });
});
