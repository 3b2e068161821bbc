// The sign-in page's rules and its remembered choices, apart from the page so
// they can be checked on their own.
import { invoke, isInDesktopShell } from '@/lib/bridge';

export const LEGAL_ACCEPTED_KEY = 'dayweaver-legal-accepted';
export const REMEMBERED_KEY = 'dayweaver-remembered-credentials';

const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function isValidEmail(email: string): boolean {
  return EMAIL_PATTERN.test(email);
}

/** What a code field keeps of typed text: digits only, at most six. */
export function filterCode(text: string): string {
  return text.replace(/\D/g, '').slice(0, 6);
}

export interface SubmitForm {
  registering: boolean;
  agreed: boolean;
  name: string;
  email: string;
  password: string;
  confirmPassword: string;
  code: string;
}

/** The first failed check of a sign-in or registration, as a text key, or null. */
export function submitProblem(f: SubmitForm): string | null {
  if (!f.agreed) return 'login.errorAgreeTerms';
  if (f.registering && !f.name.trim()) return 'login.errorName';
  if (!isValidEmail(f.email)) return 'login.errorEmail';
  if (f.password.length < 8) return 'login.errorPassword';
  if (f.registering && f.confirmPassword !== f.password) return 'login.errorPasswordMismatch';
  if (f.registering && !/^\d{6}$/.test(f.code)) return 'login.errorVerificationCode';
  return null;
}

/**
 * The text a failed request shows: the error's message, or the page's own
 * text when the failure carries none (not an error, or an empty message).
 */
export function failureText(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

// ---- agreement ---------------------------------------------------------------

export function isLegalAccepted(): boolean {
  return localStorage.getItem(LEGAL_ACCEPTED_KEY) === 'yes';
}

export function setLegalAccepted(accepted: boolean): void {
  localStorage.setItem(LEGAL_ACCEPTED_KEY, accepted ? 'yes' : 'no');
}

// ---- remembered sign-in ------------------------------------------------------
//
// The e-mail address is kept in the page's storage; its password only in the
// desktop's credential store.

export interface RememberedLogin {
  email: string;
  password: string;
}

function rememberedEmail(): string | null {
  const text = localStorage.getItem(REMEMBERED_KEY);
  if (!text) return null;
  try {
    const email = (JSON.parse(text) as { email?: unknown } | null)?.email;
    return typeof email === 'string' && email ? email : null;
  } catch {
    return null;
  }
}

export async function readRememberedLogin(): Promise<RememberedLogin | null> {
  const email = rememberedEmail();
  if (!email || !isInDesktopShell()) return null;
  try {
    const password = await invoke<string | null>('get_credential', { key: 'remembered_password', email });
    return typeof password === 'string' ? { email, password } : null;
  } catch (e) {
    console.error('读取记住的密码失败:', e);
    return null;
  }
}

export async function saveRememberedLogin(email: string, password: string): Promise<void> {
  const previous = rememberedEmail();
  localStorage.setItem(REMEMBERED_KEY, JSON.stringify({ email }));
  if (!isInDesktopShell()) return;
  try {
    if (previous && previous !== email) {
      await invoke('delete_credential', { key: 'remembered_password', email: previous });
    }
    await invoke('set_credential', { key: 'remembered_password', email, value: password });
  } catch (e) {
    console.error('保存记住的密码失败:', e);
  }
}

export async function clearRememberedLogin(): Promise<void> {
  const email = rememberedEmail();
  localStorage.removeItem(REMEMBERED_KEY);
  if (!email || !isInDesktopShell()) return;
  try {
    await invoke('delete_credential', { key: 'remembered_password', email });
  } catch (e) {
    console.error('删除记住的密码失败:', e);
  }
}
