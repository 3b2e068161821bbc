import { Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { AuthFrame } from './AuthFrame';
import { NetworkNotice } from './NetworkNotice';

interface Props {
  message?: string;
  networkIssue?: string;
  retryingNetwork?: boolean;
  onRetryNetworkCheck?: () => void;
}

export function LoadingScreen({ message, networkIssue, retryingNetwork = false, onRetryNetworkCheck }: Props) {
  const { t } = useTranslation();
  return (
    <AuthFrame>
      <div data-testid="loading-screen" className="mx-auto flex w-full max-w-md flex-col gap-4">
        {networkIssue && <NetworkNotice issue={networkIssue} checking={retryingNetwork} onRetry={onRetryNetworkCheck} />}
        <div className="surface flex items-center gap-3 p-6">
          <Loader2 className="h-5 w-5 animate-spin text-primary" />
          <span className="text-sm text-muted-foreground">{message ?? t('login.checkingAuth')}</span>
        </div>
      </div>
    </AuthFrame>
  );
}
