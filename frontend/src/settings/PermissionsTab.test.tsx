import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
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
