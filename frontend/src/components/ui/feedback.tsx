import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { AlertTriangle, Loader2, RotateCw, type LucideIcon } from 'lucide-react';
import { cn } from '@/lib/utils';

/** A spinning indicator with an optional text; classes size it for a card, a panel or a page. */
export function Spinner({
  label, className, iconClassName, testId,
}: {
  label?: ReactNode;
  className?: string;
  iconClassName?: string;
  testId?: string;
}) {
  return (
    <div className={cn('flex items-center justify-center gap-2 py-6 text-sm text-muted-foreground', className)} role="status" data-testid={testId}>
      <Loader2 className={cn('h-4 w-4 animate-spin', iconClassName)} />
      {label && <span>{label}</span>}
    </div>
  );
}

const EMPTY_SIZES = {
  // Inside a list card, as on the dashboard.
  sm: {
    frame: 'px-4 py-8',
    icon: 'bg-muted/50',
    title: 'text-sm font-medium',
    description: 'max-w-xs text-xs text-muted-foreground',
  },
  md: {
    frame: 'px-6 py-10',
    icon: 'mb-1 bg-muted/60',
    title: 'font-medium',
    description: 'max-w-sm text-sm text-muted-foreground',
  },
} as const;

/** What a list or panel shows when it has nothing: a symbol, a title, a hint and optional actions. */
export function EmptyState({
  icon: Icon, title, description, actions, size = 'md', className, testId,
}: {
  icon: LucideIcon;
  title: ReactNode;
  description?: ReactNode;
  actions?: ReactNode;
  size?: keyof typeof EMPTY_SIZES;
  className?: string;
  testId?: string;
}) {
  const look = EMPTY_SIZES[size];
  return (
    <div className={cn('flex flex-col items-center justify-center gap-2 text-center', look.frame, className)} data-testid={testId}>
      <div className={cn('flex h-12 w-12 items-center justify-center rounded-2xl', look.icon)}>
        <Icon className="h-6 w-6 text-muted-foreground" />
      </div>
      <div className={look.title}>{title}</div>
      {description && <div className={look.description}>{description}</div>}
      {actions}
    </div>
  );
}

/**
 * What a list or panel shows, in place of its empty state, when its data could
 * not be read: an empty look would pass the failure off as an empty history.
 * "inline" fits a single figure's place.
 */
export function LoadError({
  onRetry, size = 'md', className, testId,
}: {
  onRetry: () => void;
  size?: keyof typeof EMPTY_SIZES | 'inline';
  className?: string;
  testId?: string;
}) {
  const { t } = useTranslation();
  const retry = (
    <button
      type="button"
      onClick={onRetry}
      data-testid={testId && `${testId}-retry`}
      className={cn(
        'inline-flex shrink-0 items-center gap-1.5 whitespace-nowrap rounded-xl border border-border/60 font-medium text-foreground hover:bg-muted/50',
        size === 'inline' ? 'px-2 py-1 text-xs' : 'mt-1 px-3 py-1.5 text-sm',
      )}
    >
      <RotateCw className={size === 'inline' ? 'h-3 w-3' : 'h-4 w-4'} aria-hidden="true" />
      {t('loadError.retry')}
    </button>
  );
  if (size === 'inline') {
    return (
      <span role="alert" className={cn('inline-flex items-center gap-2 text-sm text-destructive', className)} data-testid={testId}>
        <AlertTriangle className="h-4 w-4 shrink-0" aria-hidden="true" />
        <span className="whitespace-nowrap">{t('loadError.title')}</span>
        {retry}
      </span>
    );
  }
  const look = EMPTY_SIZES[size];
  return (
    <div role="alert" className={cn('flex flex-col items-center justify-center gap-2 text-center', look.frame, className)} data-testid={testId}>
      <div className="flex h-12 w-12 items-center justify-center rounded-2xl bg-destructive/15">
        <AlertTriangle className="h-6 w-6 text-destructive" aria-hidden="true" />
      </div>
      <div className={look.title}>{t('loadError.title')}</div>
      {retry}
    </div>
  );
}
