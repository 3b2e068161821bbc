import { Loader2, RefreshCw, WifiOff } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/lib/utils';

interface Props {
  issue: string;
  checking?: boolean;
  onRetry?: () => void;
  variant?: 'card' | 'banner';
}

export function NetworkNotice({ issue, checking = false, onRetry, variant = 'card' }: Props) {
  const { t } = useTranslation();
  const offline = issue === 'offline';
  const title = t(offline ? 'startupNetwork.offlineTitle' : 'startupNetwork.unreachableTitle');
  const description = t(offline ? 'startupNetwork.offlineDescription' : 'startupNetwork.unreachableDescription');
  const button = onRetry && (
    <button
      type="button"
      onClick={onRetry}
      disabled={checking}
      className="inline-flex shrink-0 items-center gap-1.5 rounded-lg border border-amber-500/40 px-3 py-1 text-xs text-amber-700 hover:bg-amber-500/10 disabled:opacity-60 dark:text-amber-200"
    >
      {checking ? <Loader2 className="h-3.5 w-3.5 animate-spin" /> : <RefreshCw className="h-3.5 w-3.5" />}
      {t('startupNetwork.retry')}
    </button>
  );
  if (variant === 'banner') {
    return (
      <div role="status" className="mx-6 mt-3 flex items-center gap-3 rounded-xl border border-amber-500/30 bg-amber-500/10 px-4 py-2 text-amber-800 dark:text-amber-100">
        <WifiOff className="h-4 w-4 shrink-0" />
        <div className="min-w-0 flex-1 text-sm">
          <span className="font-medium">{title}</span> <span className="opacity-80">{description}</span>
        </div>
        {button}
      </div>
    );
  }
  return (
    <div role="status" className={cn('flex gap-3 rounded-2xl border border-amber-500/30 bg-amber-500/10 p-4 text-amber-800 dark:text-amber-100')}>
      <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-amber-500/20">
        <WifiOff className="h-4 w-4" />
      </div>
      <div className="flex flex-col gap-2">
        <div className="text-sm font-medium">{title}</div>
        <div className="text-xs opacity-80">{description}</div>
        {button && <div>{button}</div>}
      </div>
    </div>
  );
}
