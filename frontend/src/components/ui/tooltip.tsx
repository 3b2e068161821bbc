import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cn } from '@/lib/utils';

const GAP = 8;

/** Where the label stands for a control at `box`: beside it on the right, or centred above it. */
function place(side: 'right' | 'top', box: DOMRect) {
  return side === 'right'
    ? { left: box.right + GAP, top: box.top + box.height / 2, transform: 'translateY(-50%)' }
    : { left: box.left + box.width / 2, top: box.top - GAP, transform: 'translate(-50%, -100%)' };
}

/**
 * A label shown beside its control, at once, while the pointer is over it or
 * the keyboard is on it. It is drawn above the whole page, so the scrolling
 * list or the narrow column its control sits in never cuts it. The web view's
 * own tooltips (the title attribute) wait a while before they show and stay on
 * screen when a click removes their control, as when it leaves the view; this
 * one goes with it. The control carries the same name for assistive
 * technology, so the label itself is not announced again.
 */
export function Tip({ label, side = 'right', className, children }: {
  label: string;
  side?: 'right' | 'top';
  /** Of the box around the control, which takes its place in the layout. */
  className?: string;
  children: ReactNode;
}) {
  const anchor = useRef<HTMLDivElement>(null);
  const [pointed, setPointed] = useState(false);
  const [focused, setFocused] = useState(false);
  const [at, setAt] = useState<ReturnType<typeof place> | null>(null);
  // A click focuses its button too (between the press and the release): that focus needs no label.
  const pressed = useRef(false);
  const open = pointed || focused;
  // Placed from where the control is now, whenever it is drawn again while open.
  useLayoutEffect(() => {
    const next = open && anchor.current ? place(side, anchor.current.getBoundingClientRect()) : null;
    setAt((cur) => (cur === next || (cur && next && cur.left === next.left && cur.top === next.top) ? cur : next));
  });
  return (
    <div
      ref={anchor}
      className={cn('relative', className)}
      onPointerEnter={() => setPointed(true)}
      onPointerLeave={() => setPointed(false)}
      // A press acts on the control: its label has done its work.
      onPointerDown={() => {
        pressed.current = true;
        setPointed(false);
        setFocused(false);
      }}
      onPointerUp={() => {
        pressed.current = false;
      }}
      onFocus={() => setFocused(!pressed.current)}
      onBlur={() => setFocused(false)}
    >
      {children}
      {at &&
        createPortal(
          <span
            aria-hidden="true"
            data-testid="tip"
            className="pointer-events-none fixed z-50 whitespace-nowrap rounded-md bg-popover px-2 py-1 text-xs text-popover-foreground shadow"
            style={at}
          >
            {label}
          </span>,
          document.body,
        )}
    </div>
  );
}
