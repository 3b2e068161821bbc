import { useLayoutEffect, useMemo, useRef, useState } from 'react';
import { cn } from '@/lib/utils';
import { calendarGrid, cellLayout, colorLevel, type DayEntry } from './heatmapData';

const WEEKDAY_KEYS = ['sun', 'mon', 'tue', 'wed', 'thu', 'fri', 'sat'] as const;
const LABEL_WIDTH = 28;
const MONTH_ROW = 18;
const TIP_MARGIN = 120;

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
  onSelect: (date: string) => void;
}

/** The year as week columns of day cells, sized to the width of its container. */
export function CalendarGrid({
  today, todayKey, entries, maxValue, selectedDate, colors, monthLabel, weekdayLabel, tooltip, onSelect,
}: Props) {
  const container = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  const [hover, setHover] = useState<{ date: string; x: number; y: number } | null>(null);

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
  const { size, gap, radius } = cellLayout(width, grid.columns.length);
  const labelled = (i: number) => size >= 14 || i === 1 || i === 3 || i === 5;
  const tip = hover ? tooltip(hover.date, entries.get(hover.date)) : null;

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
          <div className="flex" style={{ gap }}>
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
                    <div
                      key={date}
                      data-testid={`heatmap-cell-${date}`}
                      data-level={level}
                      onClick={() => entry && onSelect(date)}
                      onMouseEnter={(e) => {
                        const box = container.current!.getBoundingClientRect();
                        const cell = e.currentTarget.getBoundingClientRect();
                        setHover({ date, x: cell.left - box.left + cell.width / 2, y: cell.top - box.top });
                      }}
                      onMouseLeave={() => setHover(null)}
                      className={cn(
                        'transition-shadow hover:ring-2 hover:ring-primary/40',
                        entry && 'cursor-pointer',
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
      )}
      {tip && hover && (
        <div
          role="tooltip"
          data-testid="heatmap-tooltip"
          className={cn(
            'pointer-events-none absolute z-20 -translate-y-full whitespace-nowrap rounded-lg border border-border/60 bg-popover px-2.5 py-1.5 text-xs text-popover-foreground shadow-lg',
            // Near an edge the box opens inwards so that it stays inside the card.
            hover.x < TIP_MARGIN ? '' : hover.x > width - TIP_MARGIN ? '-translate-x-full' : '-translate-x-1/2',
          )}
          style={{ left: hover.x, top: hover.y - 6 }}
        >
          <div className="font-medium">{tip.title}</div>
          <div className="text-muted-foreground">{tip.detail}</div>
        </div>
      )}
    </div>
  );
}
