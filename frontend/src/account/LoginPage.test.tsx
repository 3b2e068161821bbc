import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import i18n from '@/i18n';
import { clearAuthToken } from '@/lib/api';
import { installFakeShell } from '@/test/fakeShell';
import { useAuthStore } from '@/stores/auth';
import { useUiStore } from '@/stores/ui';
import { LoginPage } from './LoginPage';
import { filterCode, REMEMBERED_KEY, submitProblem, type SubmitForm } from './loginLogic';

const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } });

let credentials: Map<string, string>;
let shell: ReturnType<typeof installFakeShell>;
let routes: Record<string, (body: Record<string, string>) => Response | Promise<Response>>;
let sent: { path: string; body: Record<string, string> }[];

beforeEach(async () => {
  localStorage.clear();
  await i18n.changeLanguage('en-US');
  useUiStore.setState({ language: 'en-US' });
  credentials = new Map();
  const keyOf = (a: Record<string, unknown>) => (a.email ? `${a.key}:${a.email}` : String(a.key));
  shell = installFakeShell({
    get_credential: (a) => credentials.get(keyOf(a)) ?? null,
    set_credential: (a) => void credentials.set(keyOf(a), String(a.value)),
    delete_credential: (a) => void credentials.delete(keyOf(a)),
    update_tray_user: () => null,
    clear_tray_user: () => null,
    get_kv_setting: () => null,
  });
  await clearAuthToken();
  routes = {};
  sent = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      const path = new URL(url).pathname;
      const body = init.body ? JSON.parse(String(init.body)) : {};
      sent.push({ path, body });
      const route = routes[path];
      if (!route) throw new TypeError('Failed to fetch');
      return route(body);
    }),
  );
  useAuthStore.setState({ status: 'unauthenticated', user: null, token: null, syncState: null });
});

afterEach(() => {
  shell.remove();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const input = (name: string) => document.querySelector(`input[name=${name}]`) as HTMLInputElement;
const type = (name: string, value: string) => fireEvent.change(input(name), { target: { value } });
const click = (testId: string) => fireEvent.click(screen.getByTestId(testId));
const flush = () => act(async () => {});
const errorText = () => screen.queryByTestId('login-error')?.textContent ?? null;

describe('sign-in rules', () => {
  const ok: SubmitForm = {
    registering: true,
    agreed: true,
    name: 'Ada',
    email: 'ada@example.org',
    password: '12345678',
    confirmPassword: '12345678',
    code: '123456',
  };
  it.each<[string, Partial<SubmitForm>, string | null]>([
    ['everything empty and not agreed', { agreed: false, name: '', email: '', password: '', confirmPassword: '', code: '' }, 'login.errorAgreeTerms'],
    ['a blank name', { name: '   ', email: 'bad' }, 'login.errorName'],
    ['a bad e-mail', { email: 'ada@example', password: '' }, 'login.errorEmail'],
    ['a 7-character password', { password: '1234567', confirmPassword: 'x' }, 'login.errorPassword'],
    ['a different confirmation', { confirmPassword: '12345679', code: '' }, 'login.errorPasswordMismatch'],
    ['a five-digit code', { code: '12345' }, 'login.errorVerificationCode'],
    ['an 8-character password', {}, null],
    ['a sign-in, which has no name, confirmation or code', { registering: false, name: '', confirmPassword: '', code: '' }, null],
  ])('%s', (_what, change, problem) => {
    expect(submitProblem({ ...ok, ...change })).toBe(problem);
  });

  it.each([
    ['1a2-3 4b56', '123456'],
    ['1234567', '123456'],
    ['abc', ''],
  ])('a code field keeps %s as %s', (typed, kept) => {
    expect(filterCode(typed)).toBe(kept);
  });
});

describe('LoginPage', () => {
  it('checks the agreement first and shows the service words of a failed sign-in', async () => {
    render(<LoginPage />);
    fireEvent.submit(input('email').form!);
    expect(errorText()).toBe('Please read and agree to the Terms of Service and Privacy Policy.');
    click('agree-box');
    expect(localStorage.getItem('dayweaver-legal-accepted')).toBe('yes');
    type('email', 'ada@example.org');
    type('password', 'password');
    routes['/api/desktop/auth/login'] = () => json(401, { error: 'Wrong e-mail address or password' });
    fireEvent.submit(input('email').form!);
    await flush();
    expect(errorText()).toBe('Wrong e-mail address or password');
    // A failure with no words at all shows the page's own text.
    routes['/api/desktop/auth/login'] = () => new Response('', { status: 500, statusText: '' });
    fireEvent.submit(input('email').form!);
    await flush();
    expect(errorText()).toBe('Operation failed, please try again');
  });

  it('sends the registration code without the agreement and counts down 60 seconds', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    routes['/api/verification/send'] = () => json(200, { success: true });
    render(<LoginPage />);
    click('switch-mode');
    type('email', 'ada@example.org');
    click('send-code');
    await flush();
    expect(sent[0]).toEqual({ path: '/api/verification/send', body: { email: 'ada@example.org', type: 'register' } });
    expect(screen.getByTestId('send-code').textContent).toBe('Resend (60s)');
    expect(screen.getByText('Verification code sent to your email')).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(1000));
    expect(screen.getByTestId('send-code').textContent).toBe('Resend (59s)');
    for (let i = 0; i < 59; i++) await act(async () => vi.advanceTimersByTime(1000));
    expect(screen.getByTestId('send-code').textContent).toBe('Resend');
    type('verificationCode', '12a3-45 67');
    expect(input('verificationCode').value).toBe('123456');
  });

  it('remembers a sign-in only when asked; switching modes empties the remembered fields', async () => {
    localStorage.setItem(REMEMBERED_KEY, JSON.stringify({ email: 'old@example.org' }));
    credentials.set('remembered_password:old@example.org', 'old-password');
    localStorage.setItem('dayweaver-legal-accepted', 'yes');
    routes['/api/desktop/auth/login'] = () => json(200, { token: 't', user: { name: 'Ada', email: 'ada@example.org' } });
    const { unmount } = render(<LoginPage />);
    await flush();
    expect(input('email').value).toBe('old@example.org');
    expect(input('password').value).toBe('old-password');
    expect((screen.getByTestId('remember-box') as HTMLInputElement).checked).toBe(true);

    click('switch-mode');
    click('switch-mode');
    expect([input('email').value, input('password').value]).toEqual(['', '']);

    type('email', 'ada@example.org');
    type('password', 'new-password');
    fireEvent.submit(input('email').form!);
    await flush();
    expect(useAuthStore.getState().status).toBe('authenticated');
    expect(useUiStore.getState().currentView).toBe('dashboard');
    expect(localStorage.getItem(REMEMBERED_KEY)).toBe(JSON.stringify({ email: 'ada@example.org' }));
    expect(credentials.get('remembered_password:ada@example.org')).toBe('new-password');
    expect(credentials.has('remembered_password:old@example.org')).toBe(false);
    unmount();

    render(<LoginPage />);
    await flush();
    click('remember-box');
    fireEvent.submit(input('email').form!);
    await flush();
    expect(localStorage.getItem(REMEMBERED_KEY)).toBeNull();
    expect(credentials.has('remembered_password:ada@example.org')).toBe(false);
  });

  it('resets a password in three steps and returns to sign-in after 2 seconds', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    routes['/api/verification/send'] = () => json(200, { success: true });
    routes['/api/verification/verify'] = (b) =>
      b.code === '654321' ? json(200, { success: true }) : json(400, { error: 'The verification code is incorrect' });
    routes['/api/auth/reset-password'] = () => json(200, { success: true });
    render(<LoginPage />);
    click('forgot-password');
    expect(screen.getByRole('heading').textContent).toBe('Reset Password');
    type('email', 'ada@example.org');
    click('reset-send');
    await flush();
    expect(screen.getByRole('heading').textContent).toBe('Verification Code');
    expect(screen.getByTestId('reset-resend').textContent).toBe('Resend (60s)');
    type('resetCode', '111111');
    click('reset-verify');
    await flush();
    expect(errorText()).toBe('The verification code is incorrect');
    type('resetCode', '654321');
    click('reset-verify');
    await flush();
    expect(screen.getByRole('heading').textContent).toBe('Enter your new password');
    type('newPassword', 'brand-new-pw');
    type('confirmNewPassword', 'brand-new-px');
    fireEvent.submit(input('newPassword').form!);
    expect(errorText()).toBe('Passwords do not match');
    type('confirmNewPassword', 'brand-new-pw');
    fireEvent.submit(input('newPassword').form!);
    await flush();
    expect(screen.getByTestId('reset-done')).toBeTruthy();
    expect(sent.at(-1)).toEqual({ path: '/api/auth/reset-password', body: { email: 'ada@example.org', newPassword: 'brand-new-pw' } });
    await act(async () => vi.advanceTimersByTime(2000));
    expect(screen.getByRole('heading').textContent).toBe('Welcome Back');
    expect(input('email').value).toBe('ada@example.org');
  });

  it('the language pill switches every text', async () => {
    await i18n.changeLanguage('zh-CN');
    useUiStore.setState({ language: 'zh-CN' });
    render(<LoginPage />);
    expect(screen.getByRole('heading').textContent).toBe('欢迎回来');
    await act(async () => click('auth-language'));
    expect(screen.getByRole('heading').textContent).toBe('Welcome Back');
    expect(screen.getByTestId('auth-language').textContent).toBe('English');
  });

  it('names the show-password buttons apart from their fields, in the interface language', async () => {
    await i18n.changeLanguage('zh-CN');
    useUiStore.setState({ language: 'zh-CN' });
    render(<LoginPage />);
    const toggle = screen.getByTestId('toggle-password');
    expect(toggle.getAttribute('aria-label')).toBe('显示密码');
    expect(toggle.getAttribute('aria-pressed')).toBe('false');
    click('toggle-password');
    expect(input('password').type).toBe('text');
    expect(toggle.getAttribute('aria-pressed')).toBe('true');
    await act(async () => click('auth-language'));
    expect(screen.getByTestId('toggle-password').getAttribute('aria-label')).toBe('Show Password');
    expect(screen.getByRole('textbox', { name: 'Password' })).toBe(input('password'));
  });

  it('names every password field by its label alone, the show button by its own name', async () => {
    routes['/api/verification/send'] = () => json(200, { success: true });
    routes['/api/verification/verify'] = () => json(200, { success: true });
    const named = (fields: [string, string][]) => {
      for (const [name, label] of fields) {
        const field = input(name);
        expect(screen.getByLabelText(label)).toBe(field);
        // A browser names the field from everything in its label, a button's name included.
        expect([...field.labels!].map((l) => l.innerHTML)).toEqual([label]);
        const toggle = screen.getByRole('button', { name: `Show ${label}` });
        expect(field.labels![0].contains(toggle)).toBe(false);
        const before = field.type;
        fireEvent.click(toggle);
        expect(field.type).toBe(before === 'password' ? 'text' : 'password');
      }
    };
    render(<LoginPage />);
    named([['password', 'Password']]);
    click('switch-mode');
    named([['password', 'Password'], ['confirmPassword', 'Confirm Password']]);
    click('switch-mode');
    click('forgot-password');
    type('email', 'ada@example.org');
    click('reset-send');
    await flush();
    type('resetCode', '654321');
    click('reset-verify');
    await flush();
    named([['newPassword', 'New Password'], ['confirmNewPassword', 'Confirm New Password']]);
  });

  it('opens the legal documents in the current language; the backdrop does not close them', async () => {
    render(<LoginPage />);
    click('open-privacy');
    expect(screen.getByRole('dialog').textContent).toContain('Dayweaver Privacy Policy');
    expect(screen.getByRole('dialog').textContent).toContain('Updated: 2025-01-20');
    fireEvent.click(screen.getByTestId('legal-dialog'));
    expect(screen.queryByRole('dialog')).not.toBeNull();
    click('legal-close');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
