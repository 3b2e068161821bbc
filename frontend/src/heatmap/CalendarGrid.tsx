import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { cn } from '@/lib/utils';
import { calendarGrid, cellLayout, colorLevel, type DayEntry } from './heatmapData';

const WEEKDAY_KEYS = ['sun', 'mon', 'tue', 'wed', 'thu', 'fri', 'sat'] as const;
const LABEL_WIDTH = 28;
const MONTH_ROW = 18;
const TIP_MARGIN = 120;

interface TipAt {
  date: string;
  x: number;
  y: number;
}

interface Props {
  today: Date;
  todayKey: string;
  entries: ReadonlyMap<string, DayEntry>;
  maxValue: number;
  selectedDate: string | null;
  colors: readonly string[];
  monthLabel: (d: Date) => string;
  weekdayLabel: (key: (typeof WEEKDAY_KEYS)[number]) => string;
  tooltip: (date: string, entry: DayEntry | undefined) => { title: string; detail: string };
  /** The name of the calendar, and of each day (its date and its figure) for assistive technology. */
  label: string;
  dayLabel: (date: string, entry: DayEntry | undefined) => string;
  onSelect: (date: string) => void;
}

/** Where a key moves within the days (oldest first, one column per week): null for other keys. */
export function dayKeyTarget(key: string, index: number, count: number): number | null {
  const step: Record<string, number> = { ArrowUp: -1, ArrowDown: 1, ArrowLeft: -7, ArrowRight: 7 };
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  if (!(key in step)) return null;
  // A step past either end stops at the first or the last day.
  return Math.min(count - 1, Math.max(0, index + step[key]));
}

/**
 * The year as week columns of day cells, sized to the width of its container.
 * For the keyboard the days are one tab stop: the arrows move a day (up and
 * down) or a week (left and right), Home and End go to the first and last
 * day, Enter or Space chooses the day; the focused day shows its tooltip.
 */
export function CalendarGrid({
  today, todayKey, entries, maxValue, selectedDate, colors, monthLabel, weekdayLabel, tooltip, label, dayLabel, onSelect,
}: Props) {
  const container = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  // The tooltip of the day under the pointer, else of the day with the keyboard
  // focus; a day newly focused shows its own, wherever the pointer rests.
  const [hover, setHover] = useState<TipAt | null>(null);
  const [focusTip, setFocusTip] = useState<TipAt | null>(null);
  const [focused, setFocused] = useState<string | null>(null);

  // Measured before the first paint, so that the grid never flashes empty.
  useLayoutEffect(() => {
    const el = container.current;
    if (!el) return;
    setWidth(el.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setWidth(el.clientWidth));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const grid = useMemo(() => calendarGrid(today), [today]);
  const days = useMemo(() => grid.columns.flat().filter((d): d is string => d !== null), [grid]);
  // The one day the Tab key reaches: the last one focused, else the chosen day, else today.
  const tabStop = [focused, selectedDate, todayKey].find((d): d is string => d !== null && days.includes(d)) ?? days[days.length - 1];

  const tipAt = (date: string, cell: HTMLElement): TipAt => {
    const box = container.current!.getBoundingClientRect();
    const at = cell.getBoundingClientRect();
    return { date, x: at.left - box.left + at.width / 2, y: at.top - box.top };
  };

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const from = (e.target as HTMLElement).dataset.date ?? tabStop;
    const next = dayKeyTarget(e.key, days.indexOf(from), days.length);
    if (next === null) return;
    e.preventDefault();
    container.current?.querySelector<HTMLElement>(`[data-date="${days[next]}"]`)?.focus();
  };
  const { size, gap, radius } = cellLayout(width, grid.columns.length);
  // Cells never get smaller than 8 px: in a card narrower than that year, the weeks
  // scroll inside it, the latest in sight. Otherwise nothing clips the rings around the cells.
  const overflows = LABEL_WIDTH + 4 + grid.columns.length * (size + gap) - gap > width;
  useLayoutEffect(() => {
    if (overflows && scroller.current) scroller.current.scrollLeft = scroller.current.scrollWidth;
  }, [overflows, width, size]);
  const labelled = (i: number) => size >= 14 || i === 1 || i === 3 || i === 5;
  const tipPlace = hover ?? focusTip;
  const tip = tipPlace ? tooltip(tipPlace.date, entries.get(tipPlace.date)) : null;

  return (
    <div ref={container} className="relative w-full" data-testid="heatmap-calendar">
      {width > 0 && (
        <div className="flex">
          <div className="flex shrink-0 flex-col" style={{ width: LABEL_WIDTH, marginRight: 4, paddingTop: MONTH_ROW, gap }}>
            {WEEKDAY_KEYS.map((key, i) => (
              <span key={key} className="flex items-center text-[11px] leading-none text-muted-foreground" style={{ height: size }}>
                {labelled(i) ? weekdayLabel(key) : ''}
              </span>
            ))}
          </div>
          <div ref={scroller} className={cn('min-w-0', overflows && 'overflow-x-auto')} data-testid="heatmap-weeks">
            <div className="flex w-max" style={{ gap }} role="group" aria-label={label} onKeyDown={onKeyDown}>
              {grid.columns.map((column, c) => (
                <div key={c} className="flex flex-col" style={{ gap, width: size }}>
                  <span className="relative whitespace-nowrap text-[11px] leading-none text-muted-foreground" style={{ height: MONTH_ROW - gap }}>
                    {grid.monthLabels[c] ? monthLabel(grid.monthLabels[c]!) : ''}
                  </span>
                  {column.map((date, r) => {
                    if (!date) return <span key={`pad-${r}`} style={{ width: size, height: size }} />;
                    const entry = entries.get(date);
                    const level = colorLevel(entry?.value ?? 0, maxValue);
                    return (
                      <button
                        key={date}
                        type="button"
                        data-testid={`heatmap-cell-${date}`}
                        data-date={date}
                        data-level={level}
                        tabIndex={date === tabStop ? 0 : -1}
                        aria-label={dayLabel(date, entry)}
                        aria-pressed={entry ? date === selectedDate : undefined}
                        aria-disabled={entry ? undefined : true}
                        aria-current={date === todayKey ? 'date' : undefined}
                        onClick={() => entry && onSelect(date)}
                        onMouseEnter={(e) => setHover(tipAt(date, e.currentTarget))}
                        onMouseLeave={() => setHover(null)}
                        onFocus={(e) => {
                          setFocused(date);
                          setFocusTip(tipAt(date, e.currentTarget));
                          setHover(null);
                        }}
                        onBlur={() => setFocusTip(null)}
                        className={cn(
                          'block p-0 outline-none transition-shadow hover:ring-2 hover:ring-primary/40 focus-visible:ring-2 focus-visible:ring-foreground',
                          entry ? 'cursor-pointer' : 'cursor-default',
                          date === todayKey && 'ring-2 ring-primary hover:ring-primary',
                          date === selectedDate && date !== todayKey && 'ring-2 ring-primary/70 hover:ring-primary/70',
                        )}
                        style={{ width: size, height: size, borderRadius: radius, background: colors[level] }}
                      />
                    );
                  })}
                </div>
              ))}
            </div>
          </div>
        </div>
      )}
      {tip && tipPlace && (
        <div
          role="tooltip"
          data-testid="heatmap-tooltip"
          className={cn(
            'pointer-events-none absolute z-20 -translate-y-full whitespace-nowrap rounded-lg border border-border/60 bg-popover px-2.5 py-1.5 text-xs text-popover-foreground shadow-lg',
            // Near an edge the box opens inwards so that it stays inside the card.
            tipPlace.x < TIP_MARGIN ? '' : tipPlace.x > width - TIP_MARGIN ? '-translate-x-full' : '-translate-x-1/2',
          )}
          style={{ left: tipPlace.x, top: tipPlace.y - 6 }}
        >
          <div className="font-medium">{tip.title}</div>
          <div className="text-muted-foreground">{tip.detail}</div>
        </div>
      )}
    </div>
  );
}
