// Small display pieces shared by the report tabs.
import type { ReactNode } from 'react';
import { Calendar, ChevronLeft, ChevronRight, type LucideIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { AppIcon } from '@/components/AppIcon';
import { EmptyState, LoadError, Spinner } from '@/components/ui/feedback';
import { ProgressBar } from '@/components/ui/overlay';
import { cn, formatDuration } from '@/lib/utils';
import type { TopApp } from './types';

export function Section({
  icon: Icon, title, children, className, testId, action,
}: {
  icon?: LucideIcon;
  title: ReactNode;
  children: ReactNode;
  className?: string;
  testId?: string;
  action?: ReactNode;
}) {
  return (
    <section className={cn('surface flex flex-col gap-4 p-5', className)} data-testid={testId}>
      <header className="flex items-center gap-2">
        {Icon && <Icon className="h-4 w-4 shrink-0 text-primary" />}
        <h2 className="font-semibold">{title}</h2>
        {action && <div className="ml-auto">{action}</div>}
      </header>
      {children}
    </section>
  );
}

/** A score as a whole percentage, "0%" for a missing one. */
export function scorePercent(score: number | null | undefined): number {
  return Number.isFinite(score) ? Math.round((score as number) * 100) : 0;
}

export function StatCard({
  icon: Icon, label, value, testId, accent,
}: {
  icon: LucideIcon;
  label: ReactNode;
  value: ReactNode;
  testId?: string;
  accent?: boolean;
}) {
  return (
    <div className="surface flex flex-col gap-2 p-4" data-testid={testId}>
      <div className="flex items-center gap-2 text-xs text-muted-foreground">
        <Icon className={cn('h-4 w-4', accent ? 'text-primary' : 'text-muted-foreground')} />
        <span className="leading-tight">{label}</span>
      </div>
      <div className={cn('text-2xl font-semibold tabular-nums', accent && 'text-primary')} data-testid={testId && `${testId}-value`}>
        {value}
      </div>
    </div>
  );
}

export function ScoreCard({
  icon, title, score, children, testId,
}: {
  icon: LucideIcon;
  title: string;
  score: number | null | undefined;
  children?: ReactNode;
  testId?: string;
}) {
  const percent = scorePercent(score);
  return (
    <Section icon={icon} title={title} testId={testId}>
      <div className="flex items-end gap-3">
        <span className="text-3xl font-semibold tabular-nums text-primary" data-testid={testId && `${testId}-value`}>
          {percent}%
        </span>
      </div>
      <ProgressBar value={percent} label={title} className="bg-muted/70" />
      {children}
    </Section>
  );
}

/** The first five applications of a report with their share of the active time. */
export function AppRanking({ apps, withIcons }: { apps: readonly TopApp[]; withIcons?: boolean }) {
  const { t } = useTranslation();
  return (
    <Section title={t('reports.appRanking')} testId="app-ranking">
      <ol className="flex flex-col gap-3">
        {apps.slice(0, 5).map((app, i) => {
          const name = app.displayName || app.processName;
          return (
            <li key={app.appId} className="flex items-center gap-3" data-testid="app-ranking-row">
              <span className="w-5 text-right text-xs font-semibold text-muted-foreground tabular-nums">{i + 1}</span>
              {withIcons && <AppIcon iconPath={app.iconPath} appName={name} size={24} />}
              <div className="min-w-0 flex-1">
                <div className="flex items-baseline justify-between gap-3">
                  <span className="truncate text-sm font-medium" title={name}>
                    {name}
                  </span>
                  <span className="shrink-0 text-xs text-muted-foreground tabular-nums">{formatDuration(app.totalSeconds)}</span>
                </div>
                <ProgressBar value={app.percentage} label={name} className="mt-1.5 h-1 bg-muted/70" />
              </div>
            </li>
          );
        })}
      </ol>
    </Section>
  );
}

export function PeriodHeader({
  label, sub, onPrev, onNext, testId,
}: {
  label: string;
  sub?: string;
  onPrev: () => void;
  onNext: () => void;
  testId: string;
}) {
  const { t } = useTranslation();
  return (
    <div className="flex items-center justify-between gap-4">
      <button type="button" aria-label={t('a11y.previous')} data-testid={`${testId}-prev`} onClick={onPrev} className="rounded-xl border border-border/60 p-2 hover:bg-muted/60">
        <ChevronLeft className="h-4 w-4" />
      </button>
      <div className="text-center">
        <div className="text-lg font-semibold" data-testid={`${testId}-label`}>{label}</div>
        {sub && <div className="text-xs text-muted-foreground">{sub}</div>}
      </div>
      <button type="button" aria-label={t('a11y.next')} data-testid={`${testId}-next`} onClick={onNext} className="rounded-xl border border-border/60 p-2 hover:bg-muted/60">
        <ChevronRight className="h-4 w-4" />
      </button>
    </div>
  );
}

/** A period tab's body: a spinner while loading, an empty panel while there is no report, else the report. */
export function ReportBody<R>({
  loading, report, empty, failed = false, onRetry, children,
}: {
  loading: boolean;
  report: R | null;
  empty: { title: ReactNode; description: ReactNode; testId: string };
  /** The newest request failed: the period shown has no report read, which is not an empty period. */
  failed?: boolean;
  onRetry?: () => void;
  children: (report: R) => ReactNode;
}) {
  if (loading) return <Spinner className="py-10" iconClassName="h-5 w-5" testId="reports-spinner" />;
  if (failed && onRetry) {
    return (
      <section className="surface">
        <LoadError onRetry={onRetry} testId="reports-load-error" />
      </section>
    );
  }
  if (!report) {
    return (
      <section className="surface">
        <EmptyState icon={Calendar} title={empty.title} description={empty.description} testId={empty.testId} />
      </section>
    );
  }
  return <>{children(report)}</>;
}
