import { afterEach, describe, expect, it } from 'vitest';
import { act, render } from '@testing-library/react';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { FOCUS_PRESETS_KEY } from '@/focus/presets';
import { useTrayLabels } from './useTrayLabels';

let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.remove();
  window.localStorage.removeItem(FOCUS_PRESETS_KEY);
});

function Probe() {
  useTrayLabels();
  return null;
}

describe('useTrayLabels', () => {
  it('sends the tray texts at mount, on a language change and when presets change', async () => {
    shell = installFakeShell({ set_tray_labels: () => null });
    await act(async () => {
      await i18n.changeLanguage('zh-CN');
    });
    render(<Probe />);
    const last = () => shell!.calls.filter((c) => c.cmd === 'set_tray_labels').at(-1)?.args.labels as Record<string, string>;
    expect(last()).toEqual({
      focusLabel: '专注', focusRemaining: '专注剩余', startFocus: '▶ 开始专注 (25分钟)', notLoggedIn: '未登录', showWindow: '显示窗口', quit: '退出 Dayweaver',
    });
    await act(async () => {
      await i18n.changeLanguage('en-US');
    });
    expect(last().quit).toBe('Quit Dayweaver');
    window.localStorage.setItem(FOCUS_PRESETS_KEY, '[50, 25]');
    act(() => {
      window.dispatchEvent(new Event('focus-presets-changed'));
    });
    expect(last().startFocus).toBe('▶ Start focus (50 min)');
  });
});
