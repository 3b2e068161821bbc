import type { ReactNode } from 'react';
import type { LucideIcon } from 'lucide-react';
import { cn } from '@/lib/utils';
import { tabListProps, tabProps } from './tabs';

const SEGMENT_SIZES = {
  sm: {
    strip: 'bg-background/40 p-0.5',
    option: 'rounded-[10px] px-3 py-1 text-xs',
    icon: 'h-3.5 w-3.5',
  },
  md: {
    strip: 'bg-card/60 p-1',
    option: 'rounded-lg px-3 py-1.5 text-sm',
    icon: 'h-4 w-4',
  },
} as const;

/** A strip of choices of which exactly one is on; each option's test id is the strip's followed by its value. */
export function SegmentedControl<T extends string>({
  value, options, onChange, testId, size = 'sm', optionClassName,
}: {
  value: T;
  options: { value: T; label: ReactNode; icon?: LucideIcon }[];
  onChange: (v: T) => void;
  testId?: string;
  size?: keyof typeof SEGMENT_SIZES;
  optionClassName?: string;
}) {
  const look = SEGMENT_SIZES[size];
  return (
    <div className={cn('inline-flex rounded-xl border border-border/60', look.strip)} {...tabListProps(onChange)} data-testid={testId}>
      {options.map(({ value: v, label, icon: Icon }) => (
        <button
          key={v}
          type="button"
          {...tabProps(v, value)}
          data-testid={testId ? `${testId}-${v}` : undefined}
          onClick={() => onChange(v)}
          className={cn(
            'inline-flex items-center gap-1.5 text-muted-foreground transition-colors hover:text-foreground',
            look.option,
            optionClassName,
            v === value && 'bg-primary/15 text-primary hover:text-primary',
          )}
        >
          {Icon && <Icon className={look.icon} />}
          {label}
        </button>
      ))}
    </div>
  );
}

/** A small rounded label. */
export function Pill({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <span className={cn('inline-flex items-center rounded-full border border-border/60 bg-muted/40 px-2.5 py-0.5 text-xs text-muted-foreground', className)}>
      {children}
    </span>
  );
}
