import type { ReactNode } from 'react';
import type { LucideIcon } from 'lucide-react';
import { cn } from '@/lib/utils';
import { Card } from './card';

const TILE_LAYOUTS = {
  // Symbol beside the figure.
  row: { card: 'flex items-center gap-4 p-5', box: 'h-11 w-11', icon: 'h-5 w-5', value: 'text-2xl' },
  // Symbol above the figure, for narrow tiles.
  stacked: { card: 'flex flex-col gap-3 p-4', box: 'h-9 w-9', icon: 'h-4.5 w-4.5', value: 'truncate text-xl' },
} as const;

/** A figure with its label under it and a tinted symbol; the test id marks the figure. */
export function StatTile({
  icon: Icon, label, children, testId, layout = 'row', tone = 'text-primary bg-primary/15',
}: {
  icon: LucideIcon;
  label: ReactNode;
  children: ReactNode;
  testId: string;
  layout?: keyof typeof TILE_LAYOUTS;
  /** Text and background classes of the symbol's box. */
  tone?: string;
}) {
  const look = TILE_LAYOUTS[layout];
  return (
    <Card className={look.card}>
      <span className={cn('flex items-center justify-center rounded-xl', look.box, tone)}>
        <Icon className={look.icon} />
      </span>
      <div>
        <div className={cn('font-bold tabular-nums', look.value)} data-testid={testId}>
          {children}
        </div>
        <div className="text-xs text-muted-foreground">{label}</div>
      </div>
    </Card>
  );
}
