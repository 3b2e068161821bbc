import type { ReactNode } from 'react';
import { cn } from '@/lib/utils';

const SIDES = {
  right: 'left-full top-1/2 ml-2 -translate-y-1/2',
  top: 'bottom-full left-1/2 mb-2 -translate-x-1/2',
} as const;

/**
 * A label shown beside its control while the pointer is over it, drawn by the
 * page. The web view's own tooltips (the title attribute) stay on screen when
 * a click removes their control, as when it leaves the view; this one goes
 * with it.
 */
export function Tip({ label, side = 'right', children }: { label: string; side?: keyof typeof SIDES; children: ReactNode }) {
  return (
    <div className="group/tip relative">
      {children}
      <span
        className={cn(
          'pointer-events-none absolute z-50 whitespace-nowrap rounded-md bg-popover px-2 py-1 text-xs text-popover-foreground opacity-0 shadow group-hover/tip:opacity-100',
          SIDES[side],
        )}
      >
        {label}
      </span>
    </div>
  );
}
