import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { OnboardingFlow } from './OnboardingFlow';

let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.remove();
  vi.useRealTimers();
});

async function toStepTwo() {
  await act(async () => {
    await i18n.changeLanguage('en-US');
  });
  const onComplete = vi.fn();
  render(<OnboardingFlow onComplete={onComplete} />);
  fireEvent.click(screen.getByText('Get Started'));
  return onComplete;
}

describe('OnboardingFlow', () => {
  it('waits for role, country and purpose, then stores the profile', async () => {
    shell = installFakeShell({ set_kv_setting: () => null });
    await toStepTwo();
    const cont = screen.getByText('Continue') as HTMLButtonElement;
    fireEvent.click(screen.getByTestId('role-developer'));
    fireEvent.click(screen.getByTestId('purpose-study'));
    expect(cont.disabled).toBe(true);
    fireEvent.change(screen.getByTestId('country'), { target: { value: 'DE' } });
    expect(cont.disabled).toBe(false);
    await act(async () => fireEvent.click(cont));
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
});
