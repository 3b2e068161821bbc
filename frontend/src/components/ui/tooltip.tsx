import { useEffect, useId, useLayoutEffect, useReducer, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cn } from '@/lib/utils';

const GAP = 8;

/** Where the label stands for a control at `box`: beside it on the right, or centred above it. */
function place(side: 'right' | 'top', box: DOMRect) {
  return side === 'right'
    ? { left: box.right + GAP, top: box.top + box.height / 2, transform: 'translateY(-50%)', reach: box.height }
    : { left: box.left + box.width / 2, top: box.top - GAP, transform: 'translate(-50%, -100%)', reach: box.width };
}

/**
 * Whether the middle of `el` can be seen: inside the window and inside every
 * box around it that cuts what overflows it (a scrolling list, say). A
 * control scrolled or pushed out of its list that way is out of sight, though
 * still laid out; one cut by no more than half still counts as seen.
 */
export function inSight(el: Element): boolean {
  const r = el.getBoundingClientRect();
  if (r.width <= 0 || r.height <= 0) return false;
  const x = r.left + r.width / 2;
  const y = r.top + r.height / 2;
  if (x < 0 || y < 0 || x > window.innerWidth || y > window.innerHeight) return false;
  for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
    const s = getComputedStyle(a);
    if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
    const box = a.getBoundingClientRect();
    if (s.overflowX !== 'visible' && (x < box.left || x > box.right)) return false;
    if (s.overflowY !== 'visible' && (y < box.top || y > box.bottom)) return false;
  }
  return true;
}

// One label at a time on the whole page: the one of the latest act, whether
// the pointer came onto a control or the keyboard did.
let current: string | null = null;
const watchers = new Set<() => void>();
function showOnly(id: string | null) {
  if (current === id) return;
  current = id;
  for (const w of watchers) w();
}
function watch(w: () => void) {
  watchers.add(w);
  return () => {
    watchers.delete(w);
  };
}

/**
 * A label shown beside its control, at once, while the pointer is over it or
 * the keyboard is on it. It is drawn above the whole page, so the scrolling
 * list or the narrow column its control sits in never cuts it. The web view's
 * own tooltips (the title attribute) wait a while before they show and stay on
 * screen when a click removes their control, as when it leaves the view; this
 * one goes with it. The control carries the same name for assistive
 * technology, so the label itself is not announced again.
 *
 * It behaves as a tooltip should for those who need to read it: the pointer
 * can move from the control onto the label and rest there (a strip as wide as
 * the gap joins the two); Escape puts it away wherever the pointer and the
 * keyboard are; it goes when its control is scrolled or pushed out of sight;
 * and another label's showing puts it away.
 */
export function Tip({ label, side = 'right', className, children }: {
  label: string;
  side?: 'right' | 'top';
  /** Of the box around the control, which takes its place in the layout. */
  className?: string;
  children: ReactNode;
}) {
  const id = useId();
  const shown = useSyncExternalStore(watch, () => current === id, () => false);
  const anchor = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState<ReturnType<typeof place> | null>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  // Why it may show: the pointer over the control or its label, the keyboard on the control.
  const pointed = useRef(false);
  const focused = useRef(false);
  // A click focuses its button too (between the press and the release): that focus needs no label.
  const pressed = useRef(false);
  const hide = () => {
    if (current === id) showOnly(null);
  };
  // Placed from where the control is now, whenever it is drawn again while shown; gone once it is out of sight.
  useLayoutEffect(() => {
    let next = null;
    if (shown && anchor.current) {
      if (inSight(anchor.current)) next = place(side, anchor.current.getBoundingClientRect());
      else hide();
    }
    setAt((cur) => (cur === next || (cur && next && cur.left === next.left && cur.top === next.top && cur.reach === next.reach) ? cur : next));
  });
  // What moves the control without drawing it again: a list scrolled, the window resized.
  useEffect(() => {
    if (!shown) return;
    window.addEventListener('scroll', redraw, true);
    window.addEventListener('resize', redraw);
    return () => {
      window.removeEventListener('scroll', redraw, true);
      window.removeEventListener('resize', redraw);
    };
  }, [shown]);
  // Escape puts the label away and leaves the focus and everything else as they are.
  useEffect(() => {
    if (!shown) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') hide();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [shown]);
  // Unmounted while shown (its view gone): nothing is left claiming the page's one label.
  useEffect(() => hide, []);

  return (
    <div
      ref={anchor}
      className={cn('relative', className)}
      // The label is a child of this box as React sees it, though drawn elsewhere: the pointer
      // passing from the control onto the label neither leaves this box nor enters it again.
      onPointerEnter={() => {
        pointed.current = true;
        if (!pressed.current) showOnly(id);
      }}
      onPointerLeave={() => {
        pointed.current = false;
        if (!focused.current) hide();
      }}
      // A press acts on the control: its label has done its work. It ends wherever the pointer is
      // let go, on the control or not.
      onPointerDown={() => {
        pressed.current = true;
        focused.current = false;
        hide();
        const release = () => {
          pressed.current = false;
          window.removeEventListener('pointerup', release, true);
          window.removeEventListener('pointercancel', release, true);
        };
        window.addEventListener('pointerup', release, true);
        window.addEventListener('pointercancel', release, true);
      }}
      onFocus={() => {
        if (pressed.current) return;
        focused.current = true;
        showOnly(id);
      }}
      onBlur={() => {
        focused.current = false;
        if (!pointed.current) hide();
      }}
    >
      {children}
      {at &&
        createPortal(
          <span
            aria-hidden="true"
            data-testid="tip"
            className="fixed z-50 whitespace-nowrap rounded-md bg-popover px-2 py-1 text-xs text-popover-foreground shadow"
            style={{ left: at.left, top: at.top, transform: at.transform }}
          >
            {label}
            {/* The gap between control and label, as tall (or wide) as the control, so that the
                pointer crossing it stays on the one or the other. */}
            <span
              className={cn('absolute', side === 'right' ? 'right-full top-1/2 -translate-y-1/2' : 'left-1/2 top-full -translate-x-1/2')}
              style={side === 'right' ? { width: GAP, height: at.reach } : { width: at.reach, height: GAP }}
            />
          </span>,
          document.body,
        )}
    </div>
  );
}
