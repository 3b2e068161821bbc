import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppIcon } from '@/components/AppIcon';
import { cn } from '@/lib/utils';
import {
  barHeight, barOpacity, dominantLegend, hourLabels, slotTimeText, stripDurationText, type GranularityKey, type TimeSlot,
} from './slots';

const TOOLTIP_DELAY_MS = 100;
const TOOLTIP_APPS = 6;

interface Props {
  slots: TimeSlot[];
  granularity: GranularityKey;
  idleColor: string;
  fullscreen?: boolean;
}

function SlotTooltip({ slot, left, inside }: { slot: TimeSlot; left: number; inside: boolean }) {
  const { t } = useTranslation();
  const shown = slot.appAggregates.slice(0, TOOLTIP_APPS);
  const more = slot.appAggregates.length - shown.length;
  // Keep the box inside the strip near its two ends.
  const shift = left < 15 ? '0%' : left > 85 ? '-100%' : '-50%';
  return (
    <div
      className={cn(
        'pointer-events-none absolute z-40 w-60 rounded-xl border border-border/60 bg-popover p-3 text-xs text-popover-foreground shadow-xl',
        // Above a full-screen strip lies the dialog's header: the box stays inside the strip's top.
        inside ? 'top-2' : 'bottom-full mb-2',
      )}
      style={{ left: `${left}%`, transform: `translateX(${shift})` }}
      data-testid="slot-tooltip"
    >
      <div className="flex items-center justify-between gap-2 font-medium">
        <span>{`${slotTimeText(slot.startMinute)} - ${slotTimeText(slot.endMinute)}`}</span>
        {slot.totalDuration > 0 && <span className="text-muted-foreground">{stripDurationText(slot.totalDuration)}</span>}
      </div>
      {slot.appAggregates.length === 0 ? (
        <div className="mt-2 text-muted-foreground">{t('timeline.noActivity2')}</div>
      ) : (
        <ul className="mt-2 flex flex-col gap-1.5">
          {shown.map((a) => (
            <li key={a.app.appId || a.app.processName} className="flex items-center gap-2">
              <span className="h-4 w-1 shrink-0 rounded-full" style={{ backgroundColor: a.color }} />
              <AppIcon iconPath={a.app.iconPath} appName={a.app.displayName || a.app.processName} size={16} />
              <span className="min-w-0 flex-1 break-words">{a.isIdle ? t('timeline.idle') : a.app.displayName || a.app.processName}</span>
              <span className="shrink-0 tabular-nums text-muted-foreground">{stripDurationText(a.duration)}</span>
            </li>
          ))}
          {more > 0 && <li className="text-muted-foreground">{t('timeline.moreApps', { count: more })}</li>}
        </ul>
      )}
    </div>
  );
}

export function TimelineStrip({ slots, granularity, idleColor, fullscreen = false }: Props) {
  const { t } = useTranslation();
  const [hovered, setHovered] = useState<number | null>(null);
  const timer = useRef<number | null>(null);
  const labels = hourLabels(granularity);
  const empty = slots.every((s) => s.totalDuration <= 0);

  useEffect(() => () => {
    if (timer.current !== null) window.clearTimeout(timer.current);
  }, []);
  useEffect(() => setHovered(null), [granularity]);

  const hover = (index: number | null) => {
    if (timer.current !== null) window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setHovered(index), index === null ? 0 : TOOLTIP_DELAY_MS);
  };

  const hoveredSlot = hovered !== null ? slots[hovered] : undefined;

  return (
    <div className="flex flex-col gap-2" data-testid={fullscreen ? 'timeline-strip-fullscreen' : 'timeline-strip'}>
      <div className="flex text-[11px] text-muted-foreground">
        {labels.map((h) => (
          <span key={h} className="flex-1 truncate" style={{ width: `${100 / 24}%` }}>
            {h}
          </span>
        ))}
      </div>
      <div
        className={cn('relative rounded-xl border border-border/50 bg-background/40', fullscreen ? 'h-[60vh]' : 'h-20')}
        onMouseLeave={() => hover(null)}
      >
        {Array.from({ length: 24 }, (_, c) => (
          <span key={c} className="pointer-events-none absolute inset-y-0 w-px bg-border/40" style={{ left: `${(c / 24) * 100}%` }} />
        ))}
        <div className="absolute inset-0 flex overflow-hidden rounded-xl">
          {slots.map((slot) => {
            const height = barHeight(slot, granularity);
            return (
              <div
                key={slot.slotIndex}
                className="relative h-full flex-1"
                onMouseEnter={() => hover(slot.slotIndex)}
                data-testid="timeline-slot"
              >
                {slot.totalDuration > 0 && (
                  <div
                    className="absolute inset-x-px bottom-0 flex items-end justify-center rounded-t-[3px]"
                    style={{
                      height: `${height}%`,
                      backgroundColor: slot.dominantColor || idleColor,
                      opacity: barOpacity(slot),
                    }}
                    data-testid="timeline-bar"
                  >
                    {fullscreen && slot.dominantApp && height > 15 && (
                      <AppIcon
                        iconPath={slot.dominantApp.iconPath}
                        appName={slot.dominantApp.displayName || slot.dominantApp.processName}
                        size={24}
                        className="mb-1"
                      />
                    )}
                  </div>
                )}
              </div>
            );
          })}
        </div>
        {empty && (
          <div className="pointer-events-none absolute inset-0 flex items-center justify-center text-sm text-muted-foreground">
            {t('timeline.noTimelineData')}
          </div>
        )}
        {hoveredSlot && <SlotTooltip slot={hoveredSlot} left={((hoveredSlot.slotIndex + 0.5) / slots.length) * 100} inside={fullscreen} />}
      </div>
      {fullscreen && (
        <div className="flex flex-wrap gap-2 pt-2" data-testid="timeline-legend">
          {dominantLegend(slots).map(({ app, color }) => (
            <span key={app.appId} className="inline-flex items-center gap-1.5 rounded-full border border-border/60 bg-muted/40 px-2.5 py-1 text-xs">
              <span className="h-2.5 w-2.5 rounded-full" style={{ backgroundColor: color }} />
              {app.displayName || app.processName}
            </span>
          ))}
        </div>
      )}
    </div>
  );
}
