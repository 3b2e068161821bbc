import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { tick } from '@/test/helpers';
import { useUiStore } from '@/stores/ui';
import { OnboardingFlow } from './OnboardingFlow';

let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.remove();
  vi.useRealTimers();
});

async function toStepTwo(language = 'en-US') {
  await act(async () => {
    await i18n.changeLanguage(language);
  });
  const onComplete = vi.fn();
  render(<OnboardingFlow onComplete={onComplete} />);
  fireEvent.click(screen.getByTestId('onboarding-step-1').querySelector('button')!);
  return onComplete;
}

describe('OnboardingFlow', () => {
  it('waits for role, country and purpose, then stores the profile', async () => {
    shell = installFakeShell({ set_kv_setting: () => null });
    await toStepTwo();
    expect(document.activeElement).toBe(screen.getByRole('heading', { name: 'Tell us a bit about yourself' }));
    expect(screen.getByTestId('role-developer').getAttribute('aria-pressed')).toBe('false');
    const cont = screen.getByText('Continue') as HTMLButtonElement;
    fireEvent.click(screen.getByTestId('role-developer'));
    fireEvent.click(screen.getByTestId('purpose-study'));
    expect(screen.getByTestId('role-developer').getAttribute('aria-pressed')).toBe('true');
    expect(cont.disabled).toBe(true);
    fireEvent.change(screen.getByTestId('country'), { target: { value: 'DE' } });
    expect(cont.disabled).toBe(false);
    await act(async () => fireEvent.click(cont));
    // The keyboard starts each new step at its title.
    expect(document.activeElement).toBe(screen.getByRole('heading', { name: 'One Permission Needed' }));
    expect(shell.calls[0]).toEqual({
      cmd: 'set_kv_setting',
      args: { key: 'user_profile', value: '{"role":"developer","country":"DE","purpose":"study"}' },
    });
    expect(screen.getByTestId('onboarding-step-3')).toBeTruthy();
  });

  it('skipping completes without a permission check', async () => {
    shell = installFakeShell({ set_kv_setting: () => null, check_permissions: () => ({ accessibility: true }) });
    const onComplete = await toStepTwo();
    fireEvent.click(screen.getByTestId('role-other'));
    fireEvent.click(screen.getByTestId('purpose-work'));
    fireEvent.change(screen.getByTestId('country'), { target: { value: 'OTHER' } });
    await act(async () => fireEvent.click(screen.getByText('Continue')));
    await act(async () => fireEvent.click(screen.getByText('Skip for now (some features unavailable)')));
    expect(onComplete).toHaveBeenCalledOnce();
    expect(shell.calls.map((c) => c.cmd)).toEqual(['set_kv_setting', 'set_kv_setting']);
    expect(shell.calls[1].args.key).toBe('onboarding_completed');
  });

  it('shows the denied note when the check fails', async () => {
    shell = installFakeShell({
      set_kv_setting: () => null,
      check_permissions: () => {
        throw 'no';
      },
    });
    await toStepTwo();
    fireEvent.click(screen.getByTestId('role-other'));
    fireEvent.click(screen.getByTestId('purpose-work'));
    fireEvent.change(screen.getByTestId('country'), { target: { value: 'CN' } });
    await act(async () => fireEvent.click(screen.getByText('Continue')));
    await act(async () => fireEvent.click(screen.getByText('Already granted, continue')));
    expect(screen.getByText(/Permission not granted/)).toBeTruthy();
  });

  async function toStepThree(handlers: Parameters<typeof installFakeShell>[0], language = 'en-US') {
    shell = installFakeShell({ set_kv_setting: () => null, ...handlers });
    const onComplete = await toStepTwo(language);
    fireEvent.click(screen.getByTestId('role-other'));
    fireEvent.click(screen.getByTestId('purpose-work'));
    fireEvent.change(screen.getByTestId('country'), { target: { value: 'CN' } });
    const buttons = screen.getByTestId('onboarding-step-2').querySelectorAll('button');
    await act(async () => fireEvent.click(buttons[buttons.length - 1]));
    return onComplete;
  }
  const commands = () => shell!.calls.map((c) => c.cmd).filter((c) => c !== 'set_kv_setting');

  it('turns the desktop accessibility support on only through Authorize, then checks and enters', async () => {
    const onComplete = await toStepThree({
      request_accessibility_permission: () => true,
      check_permissions: () => ({ accessibility: true, address_reading: true }),
    });
    expect(commands()).toEqual([]);
    expect(screen.getByText(/turns on the desktop's accessibility support/)).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTestId('onboarding-authorize')));
    expect(commands()).toEqual(['request_accessibility_permission', 'check_permissions']);
    expect(screen.getByText('Permission granted! Entering...')).toBeTruthy();
    await waitFor(() => expect(onComplete).toHaveBeenCalledOnce());
  });

  it('says so when the support cannot be turned on, and stays', async () => {
    const onComplete = await toStepThree({ request_accessibility_permission: () => false });
    await act(async () => fireEvent.click(screen.getByTestId('onboarding-authorize')));
    expect(screen.getByTestId('onboarding-permission-note').textContent).toContain('could not be turned on');
    expect(commands()).toEqual(['request_accessibility_permission']);
    expect(onComplete).not.toHaveBeenCalled();
  });

  for (const [language, text] of [
    ['en-US', 'This desktop has no settings program to open'],
    ['zh-CN', '此桌面没有可打开的设置程序'],
  ]) {
    it(`says there is nothing to open when no settings program is there (${language})`, async () => {
      await toStepThree({ open_permission_settings: () => false, check_permissions: () => ({ accessibility: true }) }, language);
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
      await act(async () => fireEvent.click(screen.getByTestId('onboarding-open-settings')));
      expect(screen.getByTestId('onboarding-permission-note').textContent).toContain(text);
      // No check follows an opener that opened nothing, however long the step stays.
      await tick(60_000);
      expect(commands()).toEqual(['open_permission_settings']);
    });
  }

  it('says what to do instead when neither action worked, in a live region, without pointing back at Authorize', async () => {
    await toStepThree({ request_accessibility_permission: () => false, open_permission_settings: () => false });
    await act(async () => fireEvent.click(screen.getByTestId('onboarding-authorize')));
    await act(async () => fireEvent.click(screen.getByTestId('onboarding-open-settings')));
    const note = screen.getByTestId('onboarding-permission-note');
    expect(note.getAttribute('role')).toBe('alert');
    expect(note.textContent).toContain("in your desktop's own settings");
    expect(note.textContent).not.toContain('"Authorize"');
  });
});

describe('OnboardingFlow language menu', () => {
  const pill = () => screen.getByTestId('onboarding-language');
  const key = (k: string, shiftKey = false) => fireEvent.keyDown(document.activeElement!, { key: k, shiftKey });

  it('opens on the current language, moves with the arrows, chooses with Enter and hands the focus back', async () => {
    shell = installFakeShell({ set_kv_setting: () => null });
    await act(async () => {
      await i18n.changeLanguage('en-US');
    });
    useUiStore.getState().setLanguage('en-US');
    render(<OnboardingFlow onComplete={vi.fn()} />);
    // The name starts with the visible text.
    expect(pill().getAttribute('aria-label')).toBe('English, Change language');
    expect(pill().getAttribute('aria-expanded')).toBe('false');
    pill().focus();
    fireEvent.click(pill());
    const menu = screen.getByRole('menu');
    expect(pill().getAttribute('aria-expanded')).toBe('true');
    expect(document.activeElement).toBe(screen.getByRole('menuitemradio', { name: 'English' }));
    expect(screen.getByRole('menuitemradio', { name: 'English' }).getAttribute('aria-checked')).toBe('true');
    key('ArrowDown');
    expect(document.activeElement?.textContent).toBe('简体中文');
    key('ArrowDown');
    expect(document.activeElement?.textContent).toBe('English');
    key('ArrowUp');
    // Enter on a button is its click.
    act(() => (document.activeElement as HTMLElement).click());
    expect(useUiStore.getState().language).toBe('zh-CN');
    expect(menu.isConnected).toBe(false);
    expect(document.activeElement).toBe(pill());
    expect(pill().getAttribute('aria-label')).toBe('简体中文, 切换语言');
    useUiStore.getState().setLanguage('en-US');
  });

  it('closes on Escape and on Tab without losing the focus, and opens from the keyboard at either end', () => {
    useUiStore.getState().setLanguage('en-US');
    render(<OnboardingFlow onComplete={vi.fn()} />);
    pill().focus();
    key('ArrowUp');
    expect(document.activeElement?.textContent).toBe('English');
    key('Escape');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(pill());
    key('ArrowDown');
    expect(document.activeElement?.textContent).toBe('简体中文');
    key('Tab');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(pill());
    expect(useUiStore.getState().language).toBe('en-US');
  });

  it('closes a moment after the focus leaves it, not while it moves inside', () => {
    vi.useFakeTimers();
    useUiStore.getState().setLanguage('en-US');
    render(<OnboardingFlow onComplete={vi.fn()} />);
    fireEvent.click(pill());
    const item = screen.getByRole('menuitemradio', { name: 'English' });
    fireEvent.blur(pill(), { relatedTarget: item });
    act(() => vi.advanceTimersByTime(200));
    expect(screen.queryByRole('menu')).not.toBeNull();
    fireEvent.blur(item, { relatedTarget: screen.getByText('Get Started') });
    act(() => vi.advanceTimersByTime(100));
    expect(screen.queryByRole('menu')).not.toBeNull();
    act(() => vi.advanceTimersByTime(100));
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
