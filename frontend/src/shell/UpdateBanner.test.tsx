import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { CANNOT_INSTALL_NOTED_KEY, DISMISSED_KEY, UpdateBanner } from './UpdateBanner';

let shell: ReturnType<typeof installFakeShell> | null = null;
const release = (version: string) => ({ available: true, currentVersion: '0.1.72', version, body: 'notes' });

beforeEach(async () => {
  vi.useFakeTimers();
  window.sessionStorage.clear();
  window.localStorage.clear();
  await i18n.changeLanguage('en-US');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  shell?.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const buttons = () => Array.from(screen.getByTestId('update-banner').querySelectorAll('button')).map((b) => b.textContent || b.getAttribute('aria-label'));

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

  it('tells a copy that cannot install once, in the interface language, with nothing to press but dismiss', async () => {
    let offered = release('0.1.73');
    shell = installFakeShell({ 'plugin:updater|check': () => ({ ...offered, cannotInstall: 'not_installed' }) });
    await act(async () => {
      await i18n.changeLanguage('zh-CN');
    });
    const first = await mountAndWait();
    const banner = screen.getByTestId('update-banner');
    expect(banner.textContent).toContain('0.1.73 已发布，但此副本无法安装');
    expect(banner.textContent).toContain('此副本从构建目录运行');
    expect(buttons()).toEqual(['关闭']);
    await act(async () => {
      await i18n.changeLanguage('en-US');
    });
    expect(banner.textContent).toContain('0.1.73 is out, but this copy cannot install it.');
    expect(buttons()).toEqual(['Dismiss']);
    expect(window.localStorage.getItem(CANNOT_INSTALL_NOTED_KEY)).toBe('0.1.73');
    first.unmount();

    // The next start or sign-in (a new frame) says nothing more about it...
    const second = await mountAndWait();
    expect(screen.queryByTestId('update-banner')).toBeNull();
    second.unmount();
    // ...until a newer release comes out.
    offered = release('0.1.74');
    await mountAndWait();
    expect(screen.getByTestId('update-banner').textContent).toContain('0.1.74 is out, but this copy cannot install it.');
    expect(shell.calls.some((c) => c.cmd === 'plugin:updater|download_and_install')).toBe(false);
  });

  // A package that failed its check would fail again: only closing is
  // offered. Other failures may pass another time.
  it.each([
    ['zh-CN', { code: 'signature', message: 'the signature of the update package does not verify' }, '更新包未通过校验：签名无效。未安装任何内容。',
      ['关闭']],
    ['en-US', { code: 'platform', message: 'the update package is signed as "dayweaver 0.1.73 linux-aarch64"' },
      'The update package is made for another kind of computer. Nothing was installed.', ['Dismiss']],
    ['en-US', { code: 'network', message: 'the download stopped' }, 'The update server could not be reached.', ['Retry', 'Dismiss']],
    ['zh-CN', 'Command plugin:updater|download_and_install not found', '更新未能完成。', ['重试', '关闭']],
  ])('shows a failed update in %s words', async (lang, failure, text, offered) => {
    shell = installFakeShell({
      'plugin:updater|check': () => release('0.1.73'),
      'plugin:updater|download_and_install': () => {
        throw failure;
      },
      'plugin:event|listen': () => 1,
    });
    await act(async () => {
      await i18n.changeLanguage(lang);
    });
    await mountAndWait();
    await act(async () => {
      fireEvent.click(screen.getByText(lang === 'zh-CN' ? '立即更新' : 'Update now'));
    });
    const banner = screen.getByTestId('update-banner');
    expect(banner.textContent).toContain(text);
    expect(banner.textContent).not.toMatch(/signature|signed|Command/);
    expect(buttons()).toEqual(offered);
  });
});
