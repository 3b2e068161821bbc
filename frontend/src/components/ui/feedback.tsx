import type { ReactNode } from 'react';
import { Loader2, type LucideIcon } from 'lucide-react';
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
