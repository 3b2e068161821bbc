import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import i18n from '@/i18n';
import { useUiStore } from '@/stores/ui';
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

const linux = (over: object) => ({
  accessibility: true, screen_recording: true, auto_start: true, platform: 'linux', message: '原文',
  address_reading: true, notifications: true, reason: 'ready', ...over,
});

async function showTab(status: object, language: string) {
  await i18n.changeLanguage(language);
  shell = installFakeShell({
    check_permissions: () => status,
    is_autostart_enabled: () => false,
    'plugin:notification|is_permission_granted': () => true,
  });
  useUiStore.setState({ settingsTab: 'permissions' });
  render(<SettingsPage />);
  await act(async () => {});
  return screen.getByTestId('settings-tab-permissions');
}

describe('PermissionsTab', () => {
  const cases = [
    {
      name: 'browsers opened before must be restarted; no notification server',
      status: linux({ notifications: false, reason: 'restart_browsers' }),
      language: 'en-US',
      shows: ['Restart any browser that was already open', 'No notification server answers', 'Not available'],
      hides: ['原文'],
    },
    {
      name: 'the same in Chinese',
      status: linux({ notifications: false, reason: 'restart_browsers' }),
      language: 'zh-CN',
      shows: ['请重新启动在此之前已打开的浏览器', '此桌面没有应答的通知服务', '不可用'],
      hides: ['原文'],
    },
    {
      name: 'no accessibility bus: addresses cannot be read',
      status: linux({ address_reading: false, reason: 'no_accessibility_bus' }),
      language: 'en-US',
      shows: ['no accessibility bus', 'Not available'],
      hides: ['No notification server'],
    },
    {
      name: 'a Wayland session without X11 windows is said plainly',
      status: linux({ accessibility: false, screen_recording: false, address_reading: false, reason: 'wayland_only' }),
      language: 'en-US',
      shows: ['Wayland session without X11 windows'],
      hides: [],
    },
    {
      name: 'everything works: no note',
      status: linux({}),
      language: 'en-US',
      shows: ['Browser addresses', 'Authorized'],
      hides: ['Not available', 'can be read'],
    },
    {
      name: 'a record without the desktop keys keeps the old rows',
      status: { accessibility: true, screen_recording: true, auto_start: true, platform: 'windows', message: 'Windows 平台不需要额外权限' },
      language: 'en-US',
      shows: ['Authorized'],
      hides: ['Browser addresses', 'Not available'],
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const text = (await showTab(c.status, c.language)).textContent ?? '';
      for (const s of c.shows) expect(text).toContain(s);
      for (const s of c.hides) expect(text).not.toContain(s);
    });
  }
});

describe('PermissionsTab: address reading', () => {
  async function open(handlers: Parameters<typeof installFakeShell>[0], language = 'en-US') {
    await i18n.changeLanguage(language);
    shell = installFakeShell({
      is_autostart_enabled: () => false,
      'plugin:notification|is_permission_granted': () => true,
      ...handlers,
    });
    useUiStore.setState({ settingsTab: 'permissions' });
    render(<SettingsPage />);
    await act(async () => {});
    return screen.getByTestId('settings-tab-permissions');
  }

  for (const [language, explained, authorized] of [
    ['en-US', "turns on the desktop's accessibility support", 'Authorized'],
    ['zh-CN', '开启桌面的辅助功能支持', '已授权'],
  ]) {
    it(`Authorize turns the row to authorized (${language})`, async () => {
      let on = false;
      const tab = await open(
        {
          check_permissions: () => linux(on ? { reason: 'restart_browsers' } : { address_reading: false, reason: 'accessibility_off' }),
          request_accessibility_permission: () => {
            on = true;
            return true;
          },
        },
        language,
      );
      const row = screen.getByTestId('address-reading');
      expect(row.textContent).toContain(explained);
      expect(row.textContent).not.toContain(authorized);
      // Looking at the tab turns nothing on.
      expect(shell!.calls.map((c) => c.cmd)).not.toContain('request_accessibility_permission');
      await act(async () => fireEvent.click(screen.getByTestId('address-reading-authorize').querySelector('button')!));
      // The tab checks again a moment after the request.
      await waitFor(() => expect(screen.getByTestId('address-reading').textContent).toContain(authorized));
      expect(tab.textContent).not.toContain('could not be turned on');
    });
  }

  it('says when the support could not be turned on', async () => {
    await open({
      check_permissions: () => linux({ address_reading: false, reason: 'accessibility_off' }),
      request_accessibility_permission: () => false,
    });
    await act(async () => fireEvent.click(screen.getByTestId('address-reading-authorize').querySelector('button')!));
    expect(screen.getByTestId('authorize-failed').textContent).toBe("The desktop's accessibility support could not be turned on");
  });

  it('offers no Authorize where there is no accessibility bus', async () => {
    await open({ check_permissions: () => linux({ address_reading: false, reason: 'no_accessibility_bus' }) });
    expect(screen.queryByTestId('address-reading-authorize')).toBeNull();
    expect(screen.getByTestId('address-reading').textContent).toContain('Not available');
  });

  for (const [language, text] of [
    ['en-US', 'This desktop has no settings program to open'],
    ['zh-CN', '此桌面没有可打开的设置程序'],
  ]) {
    it(`says there is nothing to open (${language})`, async () => {
      await open(
        {
          check_permissions: () => linux({ accessibility: false, screen_recording: false, address_reading: false, reason: 'wayland_only' }),
          open_permission_settings: () => false,
        },
        language,
      );
      expect(screen.queryByTestId('nothing-to-open')).toBeNull();
      await act(async () => fireEvent.click(screen.getByTestId('permission-note').querySelector('button')!));
      expect(screen.getByTestId('nothing-to-open').textContent).toBe(text);
    });
  }
});
