import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { useUiStore } from '@/stores/ui';
import { installFakeShell } from '@/test/fakeShell';
import { SettingsPage } from './SettingsPage';

let shell: ReturnType<typeof installFakeShell> | null = null;
const release = { available: true, currentVersion: '0.1.72', version: '0.1.73', body: 'Faster' };

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  shell?.remove();
  vi.restoreAllMocks();
  useUiStore.setState({ settingsTab: null });
});

async function openAbout(lang: string, handlers: Record<string, (args: Record<string, unknown>) => unknown>) {
  await i18n.changeLanguage(lang);
  shell = installFakeShell({
    check_permissions: () => ({ accessibility: true, screen_recording: true, auto_start: false, platform: 'linux' }),
    is_autostart_enabled: () => false,
    'plugin:notification|is_permission_granted': () => true,
    'plugin:app|version': () => '0.1.72',
    ...handlers,
  });
  useUiStore.setState({ settingsTab: 'about' });
  render(<SettingsPage />);
  await act(async () => {});
  await act(async () => {
    fireEvent.click(screen.getByTestId('check-updates'));
  });
}

describe('about tab updates', () => {
  it.each([
    // A package that failed its check: retrying later cannot help, and the heading does not say so.
    ['en-US', 'signature', 'The update package failed its check and was not installed.',
      'The update package failed its check: its signature does not verify. Nothing was installed.'],
    ['zh-CN', 'version', '更新包未通过校验，未安装', '更新包中的版本与提供的版本不符。未安装任何内容。'],
    // The server went away during the download: trying again later may help.
    ['zh-CN', 'network', '检查更新失败，请稍后重试', '无法连接更新服务器，请稍后重试。'],
  ])('a failed download in %s (%s)', async (lang, code, heading, detail) => {
    await openAbout(lang, {
      'plugin:updater|check': () => release,
      'plugin:updater|download_and_install': () => {
        throw { code, message: 'English detail for the console' };
      },
    });
    await act(async () => {
      fireEvent.click(screen.getByText(lang === 'zh-CN' ? '立即下载' : 'Download Now'));
    });
    const box = screen.getByTestId('update-error');
    expect(box.textContent).toContain(heading);
    expect(screen.getByTestId('update-error-detail').textContent).toBe(detail);
    expect(box.textContent).not.toContain('English detail');
  });

  it('says a failed check in the interface language', async () => {
    await openAbout('zh-CN', {
      'plugin:updater|check': () => {
        throw { code: 'manifest', message: 'the release manifest is not valid JSON' };
      },
    });
    expect(screen.getByTestId('update-error').textContent).toContain('检查更新失败，请稍后重试');
    expect(screen.getByTestId('update-error-detail').textContent).toBe('无法读取更新信息。');
  });

  it('offers no download to a copy that cannot install', async () => {
    await openAbout('en-US', { 'plugin:updater|check': () => ({ ...release, cannotInstall: 'no_release_key' }) });
    expect(screen.getByText('0.1.72 → 0.1.73')).toBeTruthy();
    expect(screen.getByTestId('update-cannot-install').textContent).toBe(
      'This copy was built without a release key, so it cannot verify or install updates.',
    );
    expect(screen.queryByText('Download Now')).toBeNull();
    expect(screen.getByText('Later')).toBeTruthy();
  });
});
