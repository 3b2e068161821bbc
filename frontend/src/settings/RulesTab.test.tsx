import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { deferred } from '@/test/helpers';
import { RulesTab } from './RulesTab';
import type { SettingsFrame } from './SettingsPage';
import type { Rule } from './types';

const rule = (n: number): Rule => ({
  ruleId: `r${n}`, matchType: 'process', pattern: `app${n}`, categoryId: '', productivityScore: 0, enabled: true,
});

let shell: ReturnType<typeof installFakeShell> | null = null;
let stored: Rule[] = [];
// A reload the test answers itself, so that the spinner is on screen in between.
let pendingLoad: ReturnType<typeof deferred<Rule[]>> | null = null;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  stored = Array.from({ length: 12 }, (_, i) => rule(i));
  shell = installFakeShell({
    get_all_rules: () => (pendingLoad ? pendingLoad.promise : stored.map((r) => ({ ...r }))),
    update_rule: (a) => {
      const r = a.rule as Rule;
      stored = stored.map((x) => (x.ruleId === r.ruleId ? r : x));
      return null;
    },
    delete_rule: (a) => {
      stored = stored.filter((x) => x.ruleId !== a.ruleId);
      return null;
    },
  });
});
afterEach(() => {
  shell?.remove();
  pendingLoad = null;
});

const frame = { categories: [] } as unknown as SettingsFrame;
const flush = () => act(async () => {});
const focusedIn = () => {
  const at = document.activeElement as HTMLElement;
  return [at.closest<HTMLElement>('[data-rule-id]')?.dataset.ruleId, at.dataset.testid];
};
const press = (key: string, init: Record<string, unknown> = {}) => fireEvent.keyDown(document.activeElement!, { key, ...init });

async function renderTab() {
  render(<RulesTab frame={frame} />);
  await flush();
  return screen.getByRole('grid', { name: 'Rules Engine' });
}

describe('RulesTab for the keyboard', () => {
  it('is one tab stop, moved through by the arrows row by row and control by control', async () => {
    const grid = await renderTab();
    const stops = () => [...grid.querySelectorAll<HTMLElement>('[tabindex="0"]')];
    expect(grid.querySelectorAll('button')).toHaveLength(36);
    expect(stops()).toEqual([within(grid).getByRole('switch', { name: 'app0' })]);

    stops()[0].focus();
    press('ArrowDown');
    press('ArrowDown');
    expect(focusedIn()).toEqual(['r2', 'rule-enabled']);
    press('ArrowRight');
    expect(focusedIn()).toEqual(['r2', 'rule-edit']);
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Edit: app2');
    press('End');
    expect(focusedIn()).toEqual(['r2', 'rule-delete']);
    press('ArrowRight');
    expect(focusedIn()).toEqual(['r2', 'rule-delete']);
    press('PageDown');
    expect(focusedIn()).toEqual(['r11', 'rule-delete']);
    press('Home', { ctrlKey: true });
    expect(focusedIn()).toEqual(['r0', 'rule-delete']);
    expect(stops()).toEqual([document.activeElement]);
  });

  it('keeps the focus in its place when a switch reloads the list behind the spinner', async () => {
    const grid = await renderTab();
    within(grid).getByRole('switch', { name: 'app3' }).focus();
    pendingLoad = deferred<Rule[]>();
    await act(async () => fireEvent.click(document.activeElement!));
    expect(screen.queryByRole('grid')).toBeNull();
    expect(document.activeElement).toBe(document.body);
    await act(async () => pendingLoad!.resolve(stored.map((r) => ({ ...r }))));
    expect(stored[3].enabled).toBe(false);
    expect(focusedIn()).toEqual(['r3', 'rule-enabled']);
    expect(document.activeElement?.getAttribute('aria-checked')).toBe('false');
  });

  it('lands on the next row when the focused rule is deleted', async () => {
    const grid = await renderTab();
    within(grid).getByRole('button', { name: 'Delete: app5' }).focus();
    pendingLoad = deferred<Rule[]>();
    await act(async () => fireEvent.click(document.activeElement!));
    expect(screen.queryByRole('grid')).toBeNull();
    await act(async () => pendingLoad!.resolve(stored.map((r) => ({ ...r }))));
    expect(focusedIn()).toEqual(['r6', 'rule-delete']);
  });

  it('opens the editor on its first field, closes it on Escape and goes back to the edit button', async () => {
    const grid = await renderTab();
    within(grid).getByRole('button', { name: 'Edit: app4' }).focus();
    fireEvent.click(document.activeElement!);
    const editor = screen.getByTestId('rule-editor');
    expect(document.activeElement).toBe(within(editor).getByTestId('rule-match-type'));
    fireEvent.keyDown(within(editor).getByTestId('rule-pattern'), { key: 'Escape' });
    expect(screen.queryByTestId('rule-editor')).toBeNull();
    expect(focusedIn()).toEqual(['r4', 'rule-edit']);

    // The add form does the same with the add button.
    screen.getByTestId('add-rule').focus();
    fireEvent.click(screen.getByTestId('add-rule'));
    expect(document.activeElement).toBe(within(screen.getByTestId('rule-editor')).getByTestId('rule-match-type'));
    press('Escape');
    expect(document.activeElement).toBe(screen.getByTestId('add-rule'));
  });
});
