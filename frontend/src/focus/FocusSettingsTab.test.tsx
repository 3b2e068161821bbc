import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import i18n from '@/i18n';
import { FocusSettingsTab } from './FocusSettingsTab';
import { FOCUS_PRESETS_KEY } from './presets';
import { installFocusShell } from './testShell';
import type { FocusRule, NativeSettings } from './types';

let shell: ReturnType<typeof installFocusShell> | null = null;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  shell?.remove();
  window.localStorage.removeItem(FOCUS_PRESETS_KEY);
  vi.restoreAllMocks();
});

const flush = () => act(async () => {});
const settings: NativeSettings = {
  recordWindowTitle: true, recordUrl: false, blacklistedApps: ['x'], blacklistedDomains: [], idleThresholdSeconds: 300,
  sampleIntervalMs: 2000, autoStart: false, showTrayIcon: true, focusStrictness: 'minimize_other',
};
const rule = (ruleId: string, pattern: string, matchType: string, isWhitelist = false): FocusRule => ({ ruleId, pattern, matchType, isWhitelist });

/** A native side that keeps focus rules as the native one does, duplicates included. */
function nativeRules(block: FocusRule[], allow: FocusRule[], extra: Record<string, (a: Record<string, unknown>) => unknown> = {}) {
  let next = 1;
  return {
    get_settings: () => settings,
    update_settings: () => null,
    get_focus_rules: () => [[...block], [...allow]],
    get_top_apps_range: () => [
      { appId: 'a', processName: 'Slack.exe', displayName: 'Slack', iconPath: null, totalSeconds: 600, percentage: 0 },
      { appId: 'b', processName: 'game.exe', displayName: 'Space Game', iconPath: null, totalSeconds: 3000, percentage: 0 },
    ],
    get_domain_stats_range: () => [
      { urlDomain: 'www.video.example', pageTitle: null, durationSeconds: 100, visitCount: 1 },
      { urlDomain: 'video.example', pageTitle: null, durationSeconds: 40, visitCount: 1 },
    ],
    add_focus_rule: (a: Record<string, unknown>) => {
      const r = rule(`n${next++}`, String(a.pattern), String(a.matchType), Boolean(a.isWhitelist));
      (r.isWhitelist ? allow : block).push(r);
      return null;
    },
    remove_focus_rule: (a: Record<string, unknown>) => {
      for (const list of [block, allow]) {
        const i = list.findIndex((r) => r.ruleId === a.ruleId);
        if (i >= 0) list.splice(i, 1);
      }
      return null;
    },
    ...extra,
  };
}

describe('FocusSettingsTab presets', () => {
  it('adds distinct presets in order, ignores out-of-range values and removes', async () => {
    shell = installFocusShell(nativeRules([], []));
    render(<FocusSettingsTab />);
    await flush();
    const input = screen.getByTestId('preset-input');
    for (const value of ['0', '481', '45', '50']) {
      fireEvent.change(input, { target: { value } });
      fireEvent.keyDown(input, { key: 'Enter' });
    }
    expect(window.localStorage.getItem(FOCUS_PRESETS_KEY)).toBe('[25,45,50,90]');
    expect((input as HTMLInputElement).value).toBe('');
    for (const m of [25, 45, 50, 90]) fireEvent.click(screen.getByTestId(`preset-remove-${m}`));
    expect(window.localStorage.getItem(FOCUS_PRESETS_KEY)).toBe('[]');
    expect(screen.getByTestId('focus-presets-card').textContent).toContain('No presets yet');
  });
});

describe('FocusSettingsTab strictness', () => {
  it('sends the loaded record with only the strictness replaced', async () => {
    shell = installFocusShell(nativeRules([], []));
    render(<FocusSettingsTab />);
    const overlay = screen.getByTestId('strictness-overlay') as HTMLButtonElement;
    expect(overlay.disabled).toBe(true);
    await flush();
    expect(screen.getByTestId('strictness-minimize_other').getAttribute('aria-checked')).toBe('true');
    fireEvent.click(screen.getByTestId('strictness-minimize_other'));
    fireEvent.click(overlay);
    await flush();
    const saves = shell.calls.filter((c) => c.cmd === 'update_settings');
    expect(saves.map((c) => c.args)).toEqual([{ settings: { ...settings, focusStrictness: 'overlay' } }]);
    expect(overlay.getAttribute('aria-checked')).toBe('true');
  });

  it('shows the previous choice again when the save fails, and stays disabled without settings', async () => {
    shell = installFocusShell(nativeRules([], [], {
      update_settings: () => {
        throw '保存设置失败: disk full';
      },
    }));
    render(<FocusSettingsTab />);
    await flush();
    fireEvent.click(screen.getByTestId('strictness-notify'));
    await flush();
    expect(console.error).toHaveBeenCalledWith('update_settings failed', '保存设置失败: disk full');
    expect(screen.getByTestId('strictness-minimize_other').getAttribute('aria-checked')).toBe('true');
    shell.remove();
    shell = installFocusShell(nativeRules([], [], {
      get_settings: () => {
        throw 'no settings';
      },
    }));
    render(<FocusSettingsTab />);
    await flush();
    expect(console.error).toHaveBeenCalledWith('load settings failed', 'no settings');
    expect((screen.getAllByTestId('strictness-notify')[1] as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('FocusSettingsTab rules and picker', () => {
  it('lists both lists by the apps own names and deletes a rule', async () => {
    shell = installFocusShell(nativeRules(
      [rule('b1', 'GAME', 'process'), rule('b2', 'video.example', 'domain')],
      [rule('w1', 'slack', 'process', true), rule('w2', 'editor', 'process', true)],
    ));
    render(<FocusSettingsTab />);
    await flush();
    const texts = (mode: string) => within(screen.getByTestId(`focus-rules-${mode}`)).queryAllByTestId('focus-rule-text').map((e) => e.textContent);
    expect(texts('block')).toEqual(['Space Game (GAME)', 'video.example']);
    expect(texts('allow')).toEqual(['Slack', 'editor']);
    expect(screen.getByTestId('focus-rules-block').textContent).toContain('Block (2)');
    fireEvent.click(within(screen.getByTestId('focus-rule-b1')).getByTestId('focus-rule-delete'));
    await flush();
    expect(shell.calls.find((c) => c.cmd === 'remove_focus_rule')?.args).toEqual({ ruleId: 'b1' });
    expect(texts('block')).toEqual(['video.example']);
  });

  it('keeps the lists of the latest load when an earlier answer comes late', async () => {
    const block = [rule('b1', 'game', 'process'), rule('b2', 'chat', 'process')];
    const native = nativeRules(block, []);
    let releaseFirst: (v: unknown) => void = () => {};
    let loads = 0;
    shell = installFocusShell({
      ...native,
      get_focus_rules: () => {
        loads += 1;
        const answer = native.get_focus_rules();
        return loads === 1 ? new Promise((r) => (releaseFirst = () => r(answer))) : answer;
      },
    });
    render(<FocusSettingsTab />);
    await flush();
    fireEvent.click(screen.getByTestId('focus-rules-add-block'));
    await flush();
    fireEvent.click(screen.getByTestId('picker-tab-manual'));
    fireEvent.change(screen.getByTestId('picker-manual-input'), { target: { value: 'mail' } });
    fireEvent.click(screen.getByTestId('picker-add'));
    await flush();
    await act(async () => releaseFirst(null));
    const shown = within(screen.getByTestId('focus-rules-block')).getAllByTestId('focus-rule-text').map((e) => e.textContent);
    expect(shown).toEqual(['Space Game (game)', 'chat', 'mail']);
  });

  it('suggests recent apps and sites not yet in the list, and adds the chosen ones', async () => {
    shell = installFocusShell(nativeRules([rule('b1', 'slack', 'process')], [rule('w1', 'game', 'process', true)]));
    render(<FocusSettingsTab />);
    await flush();
    fireEvent.click(screen.getByTestId('focus-rules-add-block'));
    expect(screen.getByTestId('picker-list').textContent).toContain('Loading...');
    await flush();
    const keys = within(screen.getByTestId('picker-list')).getAllByTestId(/^suggestion-/).map((e) => e.dataset.testid);
    expect(keys).toEqual(['suggestion-process:game', 'suggestion-domain:video.example']);
    expect(screen.getByTestId('suggestion-domain:video.example').textContent).toContain('2m');
    const range = shell.calls.find((c) => c.cmd === 'get_domain_stats_range')!.args;
    expect(Date.parse(String(range.endDate)) - Date.parse(String(range.startDate))).toBe(6 * 86_400_000);
    expect((screen.getByTestId('picker-add') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(within(screen.getByTestId('suggestion-process:game')).getByRole('checkbox'));
    fireEvent.click(within(screen.getByTestId('suggestion-domain:video.example')).getByRole('checkbox'));
    expect(screen.getByTestId('picker-add').textContent).toBe('Add 2');
    fireEvent.click(screen.getByTestId('picker-add'));
    await flush();
    expect(shell.calls.filter((c) => c.cmd === 'add_focus_rule').map((c) => c.args)).toEqual([
      { pattern: 'game', matchType: 'process', isWhitelist: false },
      { pattern: 'video.example', matchType: 'domain', isWhitelist: false },
    ]);
    expect(screen.queryByTestId('focus-rule-picker')).toBeNull();
    expect(screen.getByTestId('focus-rules-block').textContent).toContain('Block (3)');
  });

  it('normalises a typed name and reports the rules that could not be added', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const rules = nativeRules([], [rule('w1', 'example.com', 'domain', true)]);
    const add = rules.add_focus_rule;
    shell = installFocusShell({
      ...rules,
      add_focus_rule: (a) => {
        if (a.pattern === 'Bad') throw '添加专注规则失败: locked';
        return add(a);
      },
    });
    render(<FocusSettingsTab />);
    await flush();
    const typeIn = async (mode: string, type: string, value: string) => {
      fireEvent.click(screen.getByTestId(`focus-rules-add-${mode}`));
      await flush();
      fireEvent.click(screen.getByTestId('picker-tab-manual'));
      fireEvent.click(screen.getByTestId(`picker-type-${type}`));
      const input = screen.getByTestId('picker-manual-input');
      expect(document.activeElement).toBe(input);
      fireEvent.change(input, { target: { value } });
      fireEvent.keyDown(input, { key: 'Enter' });
      await flush();
    };
    await typeIn('allow', 'domain', ' HTTPS://www.Example.COM/a/b?c=1 ');
    expect(screen.queryByTestId('focus-rule-picker')).toBeNull();
    expect(shell.count('add_focus_rule')).toBe(0);
    await typeIn('block', 'domain', ' HTTPS://www.Example.COM/a/b?c=1 ');
    await typeIn('block', 'process', '  Slack.EXE ');
    await typeIn('block', 'process', 'Bad');
    expect(shell.calls.filter((c) => c.cmd === 'add_focus_rule').map((c) => [c.args.pattern, c.args.matchType])).toEqual([
      ['example.com', 'domain'], ['Slack', 'process'], ['Bad', 'process'],
    ]);
    expect(alert).toHaveBeenCalledWith('部分项目未能添加\nBad: 添加专注规则失败: locked');
  });
});
