import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { useUiStore } from '@/stores/ui';
import { installFakeShell } from '@/test/fakeShell';
import { SettingsPage } from './SettingsPage';

let shell: ReturnType<typeof installFakeShell> | null = null;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  shell?.remove();
  vi.restoreAllMocks();
  useUiStore.setState({ settingsTab: null });
});

const shown = () => screen.getAllByTestId(/^settings-tab-/).map((e) => e.dataset.testid);

describe('SettingsPage', () => {
  it('opens a requested tab once, then on a later request while shown', async () => {
    shell = installFakeShell({
      check_permissions: () => ({ accessibility: true, screen_recording: true, auto_start: false, platform: 'linux' }),
      is_autostart_enabled: () => false,
      'plugin:notification|is_permission_granted': () => true,
      'plugin:app|version': () => '0.1.72',
    });
    useUiStore.setState({ settingsTab: 'about' });
    render(<SettingsPage />);
    await act(async () => {});
    expect(shown()).toEqual(['settings-tab-about']);
    expect(useUiStore.getState().settingsTab).toBeNull();
    expect(screen.getByTestId('about-version').textContent).toBe('Version 0.1.72');
    act(() => useUiStore.getState().setSettingsTab('nonsense'));
    expect(shown()).toEqual(['settings-tab-general']);
  });

  it('keeps a substitute status naming the failure when the permission check fails', async () => {
    shell = installFakeShell({
      check_permissions: () => {
        throw 'probe failed';
      },
      is_autostart_enabled: () => false,
    });
    useUiStore.setState({ settingsTab: 'permissions' });
    render(<SettingsPage />);
    await act(async () => {});
    expect(screen.getByTestId('permission-note').textContent).toContain('检查权限失败: probe failed');
  });

  it('keeps the data tab\'s choices while other tabs are shown', async () => {
    shell = installFakeShell({
      check_permissions: () => ({ accessibility: true, screen_recording: true, auto_start: false, platform: 'linux' }),
      is_autostart_enabled: () => false,
      get_database_info: () => ({ eventCount: 1, appCount: 1, dbSizeBytes: 4096, oldestEvent: null, newestEvent: null }),
    });
    useUiStore.setState({ settingsTab: 'data' });
    render(<SettingsPage />);
    await act(async () => {});
    fireEvent.change(screen.getByTestId('export-range'), { target: { value: '7d' } });
    fireEvent.click(screen.getByTestId('settings-menu-general'));
    expect(shown()).toEqual(['settings-tab-general']);
    fireEvent.click(screen.getByTestId('settings-menu-data'));
    expect((screen.getByTestId('export-range') as HTMLSelectElement).value).toBe('7d');
  });
});
