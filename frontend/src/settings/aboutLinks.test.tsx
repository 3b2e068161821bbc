import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { useUiStore } from '@/stores/ui';
import { installExternalLinkGuard } from '@/lib/openExternal';
import { installFakeShell } from '@/test/fakeShell';
import { SettingsPage } from './SettingsPage';

let shell: ReturnType<typeof installFakeShell> | null = null;
beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  shell?.remove();
  vi.restoreAllMocks();
  useUiStore.setState({ settingsTab: null });
});

// Without a default browser the shell's opener fails; the web view's own new
// window would go to the same opener, so the tab says that nothing opened.
describe('about tab links', () => {
  for (const [language, text] of [
    ['en-US', 'No browser opened'],
    ['zh-CN', '没有打开浏览器'],
  ]) {
    it(`say when no browser opened (${language})`, async () => {
      await i18n.changeLanguage(language);
      let browser = false;
      shell = installFakeShell({
        check_permissions: () => ({ accessibility: true, screen_recording: true, auto_start: false, platform: 'linux' }),
        is_autostart_enabled: () => false,
        'plugin:shell|open': () => {
          if (!browser) throw 'failed to open http://127.0.0.1/docs: No application is registered as handling this file';
          return null;
        },
      });
      const open = vi.spyOn(window, 'open').mockImplementation(() => null);
      useUiStore.setState({ settingsTab: 'about' });
      render(<SettingsPage />);
      await act(async () => {});
      expect(screen.queryByTestId('about-link-failed')).toBeNull();
      await act(async () => fireEvent.click(screen.getByTestId('about-manual')));
      const note = screen.getByTestId('about-link-failed').textContent ?? '';
      expect(note).toContain(text);
      expect(note).toMatch(/\/docs$/);
      expect(open).not.toHaveBeenCalled();
      browser = true;
      await act(async () => fireEvent.click(screen.getByTestId('about-feedback')));
      expect(screen.queryByTestId('about-link-failed')).toBeNull();
    });
  }

  it('say it for a link in the release notes too, and open it once when a browser takes it', async () => {
    await i18n.changeLanguage('en-US');
    let browser = false;
    shell = installFakeShell({
      check_permissions: () => ({ accessibility: true, screen_recording: true, auto_start: false, platform: 'linux' }),
      is_autostart_enabled: () => false,
      'plugin:app|version': () => '0.1.72',
      'plugin:updater|check': () => ({
        available: true,
        currentVersion: '0.1.72',
        version: '0.1.73',
        body: 'See [the changes](https://example.com/changes) for details.',
      }),
      'plugin:shell|open': () => {
        if (!browser) throw 'failed to open https://example.com/changes: No application is registered as handling this file';
        return null;
      },
    });
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    installExternalLinkGuard();
    useUiStore.setState({ settingsTab: 'about' });
    render(<SettingsPage />);
    await act(async () => {});
    await act(async () => fireEvent.click(screen.getByTestId('check-updates')));
    await act(async () => fireEvent.click(screen.getByText('the changes')));
    const note = screen.getByTestId('about-link-failed').textContent ?? '';
    expect(note).toContain('No browser opened');
    expect(note).toMatch(/https:\/\/example\.com\/changes$/);
    expect(open).not.toHaveBeenCalled();
    browser = true;
    const before = shell.calls.filter((c) => c.cmd === 'plugin:shell|open').length;
    await act(async () => fireEvent.click(screen.getByText('the changes')));
    expect(screen.queryByTestId('about-link-failed')).toBeNull();
    expect(shell.calls.filter((c) => c.cmd === 'plugin:shell|open').length).toBe(before + 1);
  });
});
