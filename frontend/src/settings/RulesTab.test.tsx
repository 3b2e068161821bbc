import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { DEFAULT_CATEGORIES, type Category } from '@/classification/categories';
import i18n from '@/i18n';
import { failingUntilRecovered, installFakeShell } from '@/test/fakeShell';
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
    get_categories: () => [],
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

describe('RulesTab opened before the categories tab', () => {
  // The settings page starts from the front end's own categories; the database holds others.
  const storedCategories: Category[] = [
    { categoryId: 'cat_docs', name: 'Docs', color: '#22C55E', scoreDefault: 0.8 },
    { categoryId: 'cat_dev', name: 'Dev', color: '#3B82F6', scoreDefault: 1 },
  ];

  function WithFrame() {
    const [categories, setCategories] = useState<Category[]>([...DEFAULT_CATEGORIES]);
    return <RulesTab frame={{ categories, setCategories } as unknown as SettingsFrame} />;
  }

  function nativeSide(extra: Record<string, (a: Record<string, unknown>) => unknown> = {}) {
    shell?.remove();
    stored = [];
    shell = installFakeShell({
      get_all_rules: () => stored.map((r) => ({ ...r })),
      get_categories: () => storedCategories,
      add_rule: (a) => {
        const r = a.rule as Rule;
        if (r.categoryId && !storedCategories.some((c) => c.categoryId === r.categoryId)) throw '添加规则失败: FOREIGN KEY constraint failed';
        stored.push(r);
        return null;
      },
      update_rule: (a) => {
        const r = a.rule as Rule;
        if (Math.abs(r.productivityScore) > 1) throw 'rule: productivityScore out of range';
        stored = stored.map((x) => (x.ruleId === r.ruleId ? r : x));
        return null;
      },
      ...extra,
    });
  }

  async function addRule(pattern: string, categoryId: string) {
    fireEvent.click(screen.getByTestId('add-rule'));
    const editor = screen.getByTestId('rule-editor');
    fireEvent.change(within(editor).getByTestId('rule-pattern'), { target: { value: pattern } });
    fireEvent.change(within(editor).getByTestId('rule-category'), { target: { value: categoryId } });
    await act(async () => fireEvent.click(within(editor).getByTestId('rule-save')));
  }

  it('offers the stored categories and saves a rule with one of them', async () => {
    nativeSide();
    render(<WithFrame />);
    await flush();
    fireEvent.click(screen.getByTestId('add-rule'));
    const choices = [...screen.getByTestId('rule-category').querySelectorAll('option')].map((o) => o.value);
    expect(choices).toEqual(['', 'cat_docs', 'cat_dev']);
    fireEvent.click(screen.getByText('Cancel'));

    await addRule('writer', 'cat_docs');
    expect(stored).toEqual([expect.objectContaining({ pattern: 'writer', categoryId: 'cat_docs' })]);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByTestId(`rule-${stored[0].ruleId}`).textContent).toContain('Documents');
    expect(screen.getByTestId(`rule-${stored[0].ruleId}`).textContent).not.toContain('cat_docs');
  });

  it.each([
    ['en-US', 'gone', 'Could not save the rule: its category no longer exists. Choose another category.'],
    ['zh-CN', 'gone', '规则保存失败：所选分类已不存在，请选择其他分类。'],
    ['en-US', 'cat_docs', 'Could not save the rule. Please try again.'],
  ])('says in %s why a save failed (category %s) and keeps the form', async (language, categoryId, text) => {
    await i18n.changeLanguage(language);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    nativeSide(categoryId === 'gone' ? {} : { add_rule: () => { throw 'database is locked'; } });
    // A category deleted meanwhile (or any id the database does not hold).
    render(<WithFrame />);
    await flush();
    fireEvent.click(screen.getByTestId('add-rule'));
    const editor = screen.getByTestId('rule-editor');
    fireEvent.change(within(editor).getByTestId('rule-pattern'), { target: { value: 'writer' } });
    const select = within(editor).getByTestId('rule-category') as HTMLSelectElement;
    if (categoryId === 'gone') select.add(new Option('Gone', 'gone'));
    fireEvent.change(select, { target: { value: categoryId } });
    await act(async () => fireEvent.click(within(editor).getByTestId('rule-save')));
    expect(screen.getByRole('alert').textContent).toBe(text);
    expect(screen.getByTestId('rule-editor')).toBeTruthy();
    expect(stored).toEqual([]);
    vi.restoreAllMocks();
  });

  it('switches a rule whose stored score lies outside -1..1, saving it at the nearest end', async () => {
    nativeSide();
    stored = [{ ...rule(1), productivityScore: 2.5 }, { ...rule(2), productivityScore: -4 }];
    render(<WithFrame />);
    await flush();
    expect(screen.getByTestId('rule-r1').textContent).toContain('+1.0');
    expect(screen.getByTestId('rule-r2').textContent).toContain('-1.0');
    await act(async () => fireEvent.click(within(screen.getByTestId('rule-r1')).getByRole('switch')));
    await act(async () => fireEvent.click(within(screen.getByTestId('rule-r2')).getByRole('switch')));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(stored.map((r) => [r.ruleId, r.enabled, r.productivityScore])).toEqual([['r1', false, 1], ['r2', false, -1]]);
  });

  it('shows a failed load with a retry instead of the empty list', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const rules = failingUntilRecovered('获取规则失败: disk I/O error', () => [rule(7)]);
    nativeSide({ get_all_rules: rules });
    render(<WithFrame />);
    await flush();
    expect(screen.queryByText('No rules yet. Click Add to create the first rule.')).toBeNull();
    rules.recover();
    await act(async () => fireEvent.click(screen.getByTestId('rules-load-error-retry')));
    expect(screen.getByTestId('rule-r7')).toBeTruthy();
    vi.restoreAllMocks();
  });
});
