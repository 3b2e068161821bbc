import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import type { Category } from '@/classification/categories';
import { useUiStore } from '@/stores/ui';
import { installFakeShell } from '@/test/fakeShell';
import { CategoriesTab } from './CategoriesTab';
import type { SettingsFrame } from './SettingsPage';

const categories: Category[] = [
  { categoryId: 'development', name: 'Development', color: '#3B82F6', scoreDefault: 1, icon: 'Code' },
  { categoryId: 'communication', name: 'Communication', color: '#8B5CF6', scoreDefault: 0.5, icon: 'MessageSquare' },
];
const apps = [
  { appId: 'nvim', processName: 'nvim', displayName: 'Neovim', categoryId: 'development', totalTimeSec: 600 },
  { appId: 'slack', processName: 'slack', displayName: 'Slack', categoryId: null, totalTimeSec: 300 },
];

let shell: ReturnType<typeof installFakeShell> | null = null;
beforeEach(async () => {
  await i18n.changeLanguage('en-US');
});
afterEach(() => {
  shell?.remove();
  useUiStore.setState({ categoryFor: null, settingsTab: null, currentView: 'dashboard' });
  vi.restoreAllMocks();
});

describe('CategoriesTab', () => {
  it('opened for an application, shows that application\'s picker, and a choice files it', async () => {
    shell = installFakeShell({
      get_categories: () => categories,
      get_detected_apps: () => apps,
      set_app_category: () => null,
    });
    const frame = { categories, setCategories: () => {} } as unknown as SettingsFrame;
    // Where the row was when it was brought into sight: its picker must already be open under it.
    const revealed: { row: string | null; open: boolean }[] = [];
    Element.prototype.scrollIntoView = vi.fn(function (this: Element) {
      revealed.push({ row: this.getAttribute('data-testid'), open: this.querySelector('[data-testid^=choose-]') !== null });
    });
    act(() => useUiStore.getState().openCategoryFor('slack'));
    expect(useUiStore.getState()).toMatchObject({ currentView: 'settings', settingsTab: 'categories' });
    render(<CategoriesTab frame={frame} />);
    await act(async () => {});
    expect(revealed).toEqual([{ row: 'detected-slack', open: true }]);
    delete (Element.prototype as { scrollIntoView?: unknown }).scrollIntoView;
    // Only the requested application's picker is open, and the request is used up.
    const slack = screen.getByTestId('detected-slack');
    expect(slack.querySelector('[data-testid=choose-communication]')).not.toBeNull();
    expect(screen.getByTestId('detected-nvim').querySelector('[data-testid=choose-communication]')).toBeNull();
    expect(useUiStore.getState().categoryFor).toBeNull();
    fireEvent.click(slack.querySelector('[data-testid=choose-development]')!);
    await act(async () => {});
    expect(shell.calls.find((c) => c.cmd === 'set_app_category')?.args).toEqual({ appId: 'slack', categoryId: 'development', customName: null });
  });

  it('opened for an application it does not list, opens no picker', async () => {
    shell = installFakeShell({ get_categories: () => categories, get_detected_apps: () => apps });
    const frame = { categories, setCategories: () => {} } as unknown as SettingsFrame;
    act(() => useUiStore.getState().openCategoryFor('gone'));
    render(<CategoriesTab frame={frame} />);
    await act(async () => {});
    expect(screen.queryAllByTestId(/^choose-/)).toHaveLength(0);
    expect(useUiStore.getState().categoryFor).toBeNull();
  });
});
