// Minimal sign-in screen used until the account module provides the real one.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuthStore } from '@/stores/auth';
import { useUiStore } from '@/stores/ui';
import { AuthFrame } from './AuthFrame';
import { NetworkNotice } from './NetworkNotice';

interface Props {
  networkIssue?: string;
  retryingNetwork?: boolean;
  onRetryNetworkCheck?: () => void;
  framed?: boolean;
}

export function SignInStandIn({ networkIssue, retryingNetwork, onRetryNetworkCheck, framed = true }: Props) {
  const { t } = useTranslation();
  const signIn = useAuthStore((s) => s.signIn);
  const setCurrentView = useUiStore((s) => s.setCurrentView);
  const [email, setEmail] = useState('');
  const body = (
    <form
      data-testid="login-page"
      className="surface mx-auto flex w-full max-w-md flex-col gap-4 p-6"
      onSubmit={(e) => {
        e.preventDefault();
        if (!email.trim()) return;
        signIn(email.trim());
        setCurrentView('dashboard');
      }}
    >
      {networkIssue && <NetworkNotice issue={networkIssue} checking={retryingNetwork} onRetry={onRetryNetworkCheck} />}
      <h1 className="text-xl font-semibold">{t('login.welcomeBack')}</h1>
      <p className="text-sm text-muted-foreground">{t('login.loginDesc')}</p>
      <label className="flex flex-col gap-1 text-sm">
        {t('login.email')}
        <input
          name="email"
          type="email"
          autoFocus
          value={email}
          onChange={(e) => setEmail(e.target.value)}
          placeholder={t('login.emailPlaceholder')}
          className="rounded-xl border border-border bg-background/60 px-3 py-2"
        />
      </label>
      <button type="submit" className="rounded-xl bg-primary px-4 py-2 text-sm font-medium text-primary-foreground">
        {t('login.loginBtn')}
      </button>
    </form>
  );
  return framed ? <AuthFrame>{body}</AuthFrame> : <div className="py-8">{body}</div>;
}
