import { useEffect, useId, useState, type FormEvent, type ReactNode } from 'react';
import { CheckCircle2, Eye, EyeOff, Loader2, Lock, Mail, User as UserIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { resetPassword, sendVerificationCode, verifyCode } from '@/lib/api';
import { cn } from '@/lib/utils';
import { AuthFrame } from '@/shell/AuthFrame';
import { NetworkNotice } from '@/shell/NetworkNotice';
import { useAuthStore } from '@/stores/auth';
import { useUiStore } from '@/stores/ui';
import { legalDocument } from './legalDocuments';
import { LegalDocumentDialog } from './LegalDocumentDialog';
import {
  clearRememberedLogin,
  failureText,
  filterCode,
  isLegalAccepted,
  isValidEmail,
  readRememberedLogin,
  saveRememberedLogin,
  setLegalAccepted,
  submitProblem,
} from './loginLogic';

interface Props {
  networkIssue?: string;
  retryingNetwork?: boolean;
  onRetryNetworkCheck?: () => void;
  framed?: boolean;
}

const RESEND_SECONDS = 60;
const RESET_DONE_MS = 2000;

/** A countdown that loses one second every 1000 ms until it reaches 0. */
function useCountdown(): [number, (s: number) => void] {
  const [seconds, setSeconds] = useState(0);
  useEffect(() => {
    if (seconds <= 0) return;
    const id = window.setTimeout(() => setSeconds((s) => Math.max(0, s - 1)), 1000);
    return () => window.clearTimeout(id);
  }, [seconds]);
  return [seconds, setSeconds];
}

const inputClass =
  'w-full rounded-xl border border-border bg-background/60 py-2 pl-9 pr-3 text-sm outline-none focus:border-primary disabled:opacity-60';
const primaryButton =
  'inline-flex w-full items-center justify-center gap-2 rounded-xl bg-primary px-4 py-2 text-sm font-medium text-primary-foreground hover:opacity-90 disabled:opacity-60';
const secondaryButton =
  'inline-flex shrink-0 items-center justify-center gap-2 rounded-xl border border-border px-3 py-2 text-sm hover:bg-muted/50 disabled:opacity-60';
const linkButton = 'text-primary hover:underline disabled:opacity-60';

/**
 * A labelled input. The label holds its text alone, tied to the input with
 * `htmlFor`: a button beside the input (show password) stays out of the
 * input's name.
 */
function Field({ label, icon, inputId, children }: { label: string; icon: ReactNode; inputId: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1 text-sm">
      <label htmlFor={inputId} className="font-medium">
        {label}
      </label>
      <span className="relative flex items-center">
        <span className="pointer-events-none absolute left-3 text-muted-foreground">{icon}</span>
        {children}
      </span>
    </div>
  );
}

function PasswordField(props: {
  label: string;
  name: string;
  value: string;
  placeholder: string;
  autoComplete: string;
  shown: boolean;
  onToggle: () => void;
  onChange: (v: string) => void;
}) {
  const { t } = useTranslation();
  const id = useId();
  return (
    <Field label={props.label} icon={<Lock className="h-4 w-4" />} inputId={id}>
      <input
        id={id}
        name={props.name}
        type={props.shown ? 'text' : 'password'}
        autoComplete={props.autoComplete}
        value={props.value}
        placeholder={props.placeholder}
        onChange={(e) => props.onChange(e.target.value)}
        className={cn(inputClass, 'pr-10')}
      />
      <button
        type="button"
        data-testid={`toggle-${props.name}`}
        // A name of its own, which says which field it shows.
        aria-label={t('login.showPasswordOf', { field: props.label })}
        aria-pressed={props.shown}
        onClick={props.onToggle}
        className="absolute right-3 text-muted-foreground hover:text-foreground"
      >
        {props.shown ? <EyeOff className="h-4 w-4" aria-hidden="true" /> : <Eye className="h-4 w-4" aria-hidden="true" />}
      </button>
    </Field>
  );
}

export function LoginPage({ networkIssue, retryingNetwork = false, onRetryNetworkCheck, framed = true }: Props) {
  const { t, i18n } = useTranslation();
  const login = useAuthStore((s) => s.login);
  const register = useAuthStore((s) => s.register);
  const setCurrentView = useUiStore((s) => s.setCurrentView);
  const fieldId = useId();

  const [registering, setRegistering] = useState(false);
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirmPassword, setConfirmPassword] = useState('');
  const [code, setCode] = useState('');
  const [codeSent, setCodeSent] = useState(false);
  const [sending, setSending] = useState(false);
  const [countdown, setCountdown] = useCountdown();

  const [resetMode, setResetMode] = useState(false);
  const [resetStep, setResetStep] = useState<1 | 2 | 3>(1);
  const [resetDone, setResetDone] = useState(false);
  const [resetCode, setResetCode] = useState('');
  const [newPassword, setNewPassword] = useState('');
  const [confirmNewPassword, setConfirmNewPassword] = useState('');
  const [resetSending, setResetSending] = useState(false);
  const [resetBusy, setResetBusy] = useState(false);
  const [resetCountdown, setResetCountdown] = useCountdown();

  const [agreed, setAgreed] = useState(isLegalAccepted);
  const [remember, setRemember] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [show, setShow] = useState({ password: false, confirm: false, newPassword: false, newConfirm: false });
  const [privacyOpen, setPrivacyOpen] = useState(false);
  const [termsOpen, setTermsOpen] = useState(false);

  useEffect(() => {
    let alive = true;
    void readRememberedLogin().then((remembered) => {
      if (!alive || !remembered) return;
      setEmail((v) => v || remembered.email);
      setPassword((v) => v || remembered.password);
      setRemember(true);
    });
    return () => {
      alive = false;
    };
  }, []);

  useEffect(() => {
    if (!resetDone) return;
    const id = window.setTimeout(() => {
      setResetMode(false);
      setResetStep(1);
      setResetDone(false);
    }, RESET_DONE_MS);
    return () => window.clearTimeout(id);
  }, [resetDone]);

  const toggle = (key: keyof typeof show) => setShow((s) => ({ ...s, [key]: !s[key] }));

  async function submit(e: FormEvent) {
    e.preventDefault();
    setError(null);
    const problem = submitProblem({ registering, agreed, name, email, password, confirmPassword, code });
    if (problem) {
      setError(t(problem));
      return;
    }
    setSubmitting(true);
    try {
      if (registering) {
        await register(email, password, name, code);
      } else {
        await login(email, password);
        if (remember) await saveRememberedLogin(email, password);
        else await clearRememberedLogin();
      }
      setCurrentView('dashboard');
    } catch (err) {
      setError(failureText(err, t('login.errorGeneric')));
      setSubmitting(false);
    }
  }

  async function sendRegisterCode() {
    if (!isValidEmail(email)) {
      setError(t('login.errorEmail'));
      return;
    }
    setSending(true);
    setError(null);
    try {
      await sendVerificationCode({ email, type: 'register' });
      setCodeSent(true);
      setCountdown(RESEND_SECONDS);
    } catch (err) {
      setError(failureText(err, t('login.errorSendCode')));
    } finally {
      setSending(false);
    }
  }

  function switchMode() {
    setRegistering((r) => !r);
    setError(null);
    setName('');
    setEmail('');
    setPassword('');
    setConfirmPassword('');
    setCode('');
    setCodeSent(false);
    setCountdown(0);
    setSending(false);
  }

  function enterReset() {
    setResetMode(true);
    setResetStep(1);
    setResetCode('');
    setNewPassword('');
    setConfirmNewPassword('');
    setResetCountdown(0);
    setResetDone(false);
    setError(null);
  }

  function leaveReset() {
    setResetMode(false);
    setResetStep(1);
    setError(null);
  }

  async function sendResetCode() {
    if (!isValidEmail(email)) {
      setError(t('login.errorEmail'));
      return;
    }
    setResetSending(true);
    setError(null);
    try {
      await sendVerificationCode({ email, type: 'reset' });
      setResetStep(2);
      setResetCountdown(RESEND_SECONDS);
    } catch (err) {
      setError(failureText(err, t('login.errorSendCode')));
    } finally {
      setResetSending(false);
    }
  }

  async function verifyResetCode() {
    if (!/^\d{6}$/.test(resetCode)) {
      setError(t('login.errorVerificationCode'));
      return;
    }
    setResetBusy(true);
    setError(null);
    try {
      await verifyCode({ email, code: resetCode, type: 'reset' });
      setResetStep(3);
    } catch (err) {
      setError(failureText(err, t('login.errorGeneric')));
    } finally {
      setResetBusy(false);
    }
  }

  async function submitNewPassword(e: FormEvent) {
    e.preventDefault();
    if (newPassword.length < 8) {
      setError(t('login.errorPassword'));
      return;
    }
    if (newPassword !== confirmNewPassword) {
      setError(t('login.errorPasswordMismatch'));
      return;
    }
    setResetBusy(true);
    setError(null);
    try {
      await resetPassword({ email, newPassword });
      setResetDone(true);
    } catch (err) {
      setError(failureText(err, t('login.errorGeneric')));
    } finally {
      setResetBusy(false);
    }
  }

  let title = '';
  let description: string | null = null;
  if (resetMode) {
    if (!resetDone) {
      if (resetStep === 1) [title, description] = [t('login.resetPassword'), t('login.resetPasswordDesc')];
      else if (resetStep === 2) [title, description] = [t('login.verificationCode'), t('login.enterResetCode')];
      else title = t('login.enterNewPassword');
    }
  } else if (registering) {
    [title, description] = [t('login.createAccount'), t('login.createAccountDesc')];
  } else {
    [title, description] = [t('login.welcomeBack'), t('login.loginDesc')];
  }

  const emailField = (
    <Field label={t('login.email')} icon={<Mail className="h-4 w-4" />} inputId={`${fieldId}-email`}>
      <input
        id={`${fieldId}-email`}
        name="email"
        type="email"
        autoComplete="email"
        value={email}
        placeholder={t('login.emailPlaceholder')}
        onChange={(e) => setEmail(e.target.value)}
        className={inputClass}
      />
    </Field>
  );

  const codeInput = (value: string, onChange: (v: string) => void, inputName: string) => (
    <Field label={t('login.verificationCode')} icon={<Lock className="h-4 w-4" />} inputId={`${fieldId}-${inputName}`}>
      <input
        id={`${fieldId}-${inputName}`}
        name={inputName}
        inputMode="numeric"
        autoComplete="one-time-code"
        maxLength={6}
        value={value}
        placeholder={t('login.verificationCodePlaceholder')}
        onChange={(e) => onChange(filterCode(e.target.value))}
        className={inputClass}
      />
    </Field>
  );

  let body: ReactNode;
  if (resetMode) {
    body = resetDone ? (
      <div className="flex flex-col items-center gap-3 py-6 text-center" data-testid="reset-done">
        <CheckCircle2 className="h-10 w-10 text-emerald-500" />
        <p className="text-sm">{t('login.passwordResetSuccess')}</p>
      </div>
    ) : (
      <div className="flex flex-col gap-4">
        {resetStep === 1 && (
          <>
            {emailField}
            <button type="button" data-testid="reset-send" onClick={sendResetCode} disabled={resetSending || !email} className={primaryButton}>
              {resetSending && <Loader2 className="h-4 w-4 animate-spin" />}
              {t('login.sendCodeBtn')}
            </button>
          </>
        )}
        {resetStep === 2 && (
          <>
            <p className="text-sm text-emerald-600 dark:text-emerald-400">{t('login.codeSentSuccess')}</p>
            {codeInput(resetCode, setResetCode, 'resetCode')}
            <div className="flex gap-2">
              <button
                type="button"
                data-testid="reset-verify"
                onClick={verifyResetCode}
                disabled={resetBusy || resetCode.length < 6}
                className={primaryButton}
              >
                {resetBusy && <Loader2 className="h-4 w-4 animate-spin" />}
                {resetBusy ? t('login.verifying') : t('login.verifyCodeBtn')}
              </button>
              <button
                type="button"
                data-testid="reset-resend"
                onClick={sendResetCode}
                disabled={resetSending || resetCountdown > 0}
                className={secondaryButton}
              >
                {resetCountdown > 0 ? t('login.resendCode', { seconds: resetCountdown }) : t('login.resendCodeBtn')}
              </button>
            </div>
          </>
        )}
        {resetStep === 3 && (
          <form onSubmit={submitNewPassword} className="flex flex-col gap-4">
            <PasswordField
              label={t('login.newPassword')}
              name="newPassword"
              value={newPassword}
              placeholder={t('login.newPasswordPlaceholder')}
              autoComplete="new-password"
              shown={show.newPassword}
              onToggle={() => toggle('newPassword')}
              onChange={setNewPassword}
            />
            <PasswordField
              label={t('login.confirmNewPassword')}
              name="confirmNewPassword"
              value={confirmNewPassword}
              placeholder={t('login.confirmNewPasswordPlaceholder')}
              autoComplete="new-password"
              shown={show.newConfirm}
              onToggle={() => toggle('newConfirm')}
              onChange={setConfirmNewPassword}
            />
            <button type="submit" data-testid="reset-submit" disabled={resetBusy} className={primaryButton}>
              {resetBusy && <Loader2 className="h-4 w-4 animate-spin" />}
              {resetBusy ? t('login.resetting') : t('login.resetPasswordBtn')}
            </button>
          </form>
        )}
        <button type="button" data-testid="back-to-login" onClick={leaveReset} className={cn(linkButton, 'text-sm')}>
          {t('login.backToLogin')}
        </button>
      </div>
    );
  } else {
    body = (
      <form onSubmit={submit} noValidate={false}>
        <fieldset disabled={submitting} className="flex flex-col gap-4">
          {registering && (
            <Field label={t('login.name')} icon={<UserIcon className="h-4 w-4" />} inputId={`${fieldId}-name`}>
              <input
                id={`${fieldId}-name`}
                name="name"
                type="text"
                autoComplete="name"
                value={name}
                placeholder={t('login.namePlaceholder')}
                onChange={(e) => setName(e.target.value)}
                className={inputClass}
              />
            </Field>
          )}
          {emailField}
          {registering && (
            <>
              <button
                type="button"
                data-testid="send-code"
                onClick={sendRegisterCode}
                disabled={submitting || sending || countdown > 0 || !email}
                className={secondaryButton}
              >
                {sending && <Loader2 className="h-4 w-4 animate-spin" />}
                {countdown > 0
                  ? t('login.resendCode', { seconds: countdown })
                  : codeSent
                    ? t('login.resendCodeBtn')
                    : t('login.sendCodeBtn')}
              </button>
              {codeSent && (
                <>
                  <p className="text-xs text-emerald-600 dark:text-emerald-400">{t('login.codeSentSuccess')}</p>
                  {codeInput(code, setCode, 'verificationCode')}
                </>
              )}
            </>
          )}
          <PasswordField
            label={t('login.password')}
            name="password"
            value={password}
            placeholder={t('login.passwordPlaceholder')}
            autoComplete={registering ? 'new-password' : 'current-password'}
            shown={show.password}
            onToggle={() => toggle('password')}
            onChange={setPassword}
          />
          {registering && (
            <PasswordField
              label={t('login.confirmPassword')}
              name="confirmPassword"
              value={confirmPassword}
              placeholder={t('login.confirmPasswordPlaceholder')}
              autoComplete="new-password"
              shown={show.confirm}
              onToggle={() => toggle('confirm')}
              onChange={setConfirmPassword}
            />
          )}
          {!registering && (
            <div className="flex items-center justify-between text-sm">
              <label className="flex items-center gap-2">
                <input
                  type="checkbox"
                  data-testid="remember-box"
                  checked={remember}
                  onChange={(e) => setRemember(e.target.checked)}
                />
                {t('login.rememberMe')}
              </label>
              <button type="button" data-testid="forgot-password" onClick={enterReset} className={linkButton}>
                {t('login.forgotPassword')}
              </button>
            </div>
          )}
          <div className="flex flex-wrap items-center gap-1 text-xs text-muted-foreground">
            <input
              type="checkbox"
              data-testid="agree-box"
              aria-labelledby="agree-text open-terms open-and open-privacy"
              checked={agreed}
              onChange={(e) => {
                setAgreed(e.target.checked);
                setLegalAccepted(e.target.checked);
              }}
            />
            <span id="agree-text">{t('login.agreeTerms')}</span>
            <button type="button" id="open-terms" data-testid="open-terms" onClick={() => setTermsOpen(true)} className={linkButton}>
              {t('login.termsOfService')}
            </button>
            <span id="open-and">{t('login.and')}</span>
            <button type="button" id="open-privacy" data-testid="open-privacy" onClick={() => setPrivacyOpen(true)} className={linkButton}>
              {t('login.privacyPolicy')}
            </button>
          </div>
          <button type="submit" data-testid="login-submit" className={primaryButton}>
            {submitting && <Loader2 className="h-4 w-4 animate-spin" />}
            {submitting
              ? t(registering ? 'login.creatingAccount' : 'login.loggingIn')
              : t(registering ? 'login.createAccountBtn' : 'login.loginBtn')}
          </button>
          <p className="text-center text-sm text-muted-foreground">
            {t(registering ? 'login.hasAccount' : 'login.noAccount')}{' '}
            <button type="button" data-testid="switch-mode" onClick={switchMode} className={linkButton}>
              {t(registering ? 'login.switchToLogin' : 'login.switchToSignUp')}
            </button>
          </p>
        </fieldset>
      </form>
    );
  }

  const content = (
    <div data-testid="login-page" className="mx-auto flex w-full max-w-md flex-col gap-4 py-8">
      {networkIssue && <NetworkNotice issue={networkIssue} checking={retryingNetwork} onRetry={onRetryNetworkCheck} />}
      <div className="surface flex flex-col gap-4 p-6">
        {error && (
          <div data-testid="login-error" role="alert" className="rounded-xl border border-red-500/40 bg-red-500/10 px-3 py-2 text-sm text-red-600 dark:text-red-300">
            {error}
          </div>
        )}
        <div className="flex flex-col gap-1">
          <h1 className="text-xl font-semibold">{title}</h1>
          {description && <p className="text-sm text-muted-foreground">{description}</p>}
        </div>
        {body}
      </div>
      <LegalDocumentDialog open={termsOpen} document={legalDocument('terms', i18n.language)} onClose={() => setTermsOpen(false)} />
      <LegalDocumentDialog
        open={privacyOpen}
        document={legalDocument('privacy', i18n.language)}
        onClose={() => setPrivacyOpen(false)}
      />
    </div>
  );
  return framed ? <AuthFrame>{content}</AuthFrame> : content;
}
