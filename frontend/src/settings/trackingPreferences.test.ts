import { afterEach, describe, expect, it } from 'vitest';
import { DEFAULT_PREFERENCES, useUiStore } from '@/stores/ui';
import { installFakeShell } from '@/test/fakeShell';
import { loadNativePreferences, savePreferences } from './trackingPreferences';

const native = { ...DEFAULT_PREFERENCES, idleThresholdSeconds: 300, focusStrictness: 'overlay' };
let shell: ReturnType<typeof installFakeShell> | null = null;

afterEach(() => {
  shell?.remove();
  useUiStore.setState({ settings: { ...DEFAULT_PREFERENCES } });
});

describe('tracking preferences', () => {
  it('sends a switch to the native record, keeping the fields it does not change', async () => {
    shell = installFakeShell({ get_settings: () => native, update_settings: () => null });
    await savePreferences({ recordUrl: false });
    const sent = shell.calls.find((c) => c.cmd === 'update_settings')?.args.settings;
    expect(sent).toEqual({ ...native, recordUrl: false });
    expect(useUiStore.getState().settings.recordUrl).toBe(false);
  });

  it('leaves the page copy alone when the native side refuses', async () => {
    shell = installFakeShell({
      get_settings: () => native,
      update_settings: () => {
        throw '保存设置失败: disk I/O error';
      },
    });
    await expect(savePreferences({ recordUrl: false })).rejects.toBe('保存设置失败: disk I/O error');
    expect(useUiStore.getState().settings.recordUrl).toBe(true);
  });

  it('shows what the tracker uses', async () => {
    shell = installFakeShell({ get_settings: () => native });
    await loadNativePreferences();
    expect(useUiStore.getState().settings.idleThresholdSeconds).toBe(300);
  });
});
