// The timeline strip's arithmetic: a day cut into equal slots of local clock
// minutes, each filled by the events that touch it.
import { format } from 'date-fns';
import type { AppInfo } from '@/dashboard/types';
import type { TimelineItem } from './types';

export type GranularityKey = '5min' | '15min' | '30min' | '60min';

export interface Granularity {
  key: GranularityKey;
  minutes: number;
  slots: number;
  labelInterval: number;
}

export const TIMELINE_GRANULARITIES: readonly Granularity[] = [
  { key: '5min', minutes: 5, slots: 288, labelInterval: 12 },
  { key: '15min', minutes: 15, slots: 96, labelInterval: 4 },
  { key: '30min', minutes: 30, slots: 48, labelInterval: 2 },
  { key: '60min', minutes: 60, slots: 24, labelInterval: 1 },
];

export const DEFAULT_GRANULARITY: GranularityKey = '30min';

export function granularity(key: GranularityKey): Granularity {
  return TIMELINE_GRANULARITIES.find((g) => g.key === key) ?? TIMELINE_GRANULARITIES[2];
}

export const DAY_MINUTES = 1440;

export interface AppAggregate {
  app: AppInfo;
  duration: number;
  isIdle: boolean;
  color: string;
}

export interface TimeSlot {
  slotIndex: number;
  startMinute: number;
  endMinute: number;
  segments: TimelineItem[];
  totalDuration: number;
  dominantApp: AppInfo | null;
  dominantColor: string;
  appAggregates: AppAggregate[];
}

export interface SlotColors {
  idle: string;
  app: (appId: string) => string;
}

/** The key under which an event's time is summed: its application id, else its process name. */
export function appKey(app: AppInfo): string {
  return app.appId || app.processName;
}

/**
 * Local clock minute of an instant on the given local day. An instant on a
 * later day is the day's end (1440) and one on an earlier day its start, so an
 * event that runs past midnight fills the strip up to 24:00 instead of having
 * an end before its start.
 */
export function minuteOfDay(instant: Date, day: string): number {
  const d = format(instant, 'yyyy-MM-dd');
  if (d > day) return DAY_MINUTES;
  if (d < day) return 0;
  return instant.getHours() * 60 + instant.getMinutes();
}

interface Span {
  item: TimelineItem;
  s: number;
  e: number;
}

function spans(items: readonly TimelineItem[], day: string): Span[] {
  const out: Span[] = [];
  for (const item of items) {
    const start = new Date(item.start);
    const end = new Date(item.end);
    if (Number.isNaN(start.getTime()) || Number.isNaN(end.getTime())) continue;
    out.push({ item, s: minuteOfDay(start, day), e: minuteOfDay(end, day) });
  }
  return out;
}

export function buildSlots(items: readonly TimelineItem[], key: GranularityKey, day: string, colors: SlotColors): TimeSlot[] {
  const { minutes: m, slots: n } = granularity(key);
  const all = spans(items, day);
  const colorOf = (app: AppInfo, isIdle: boolean) => (isIdle ? colors.idle : colors.app(appKey(app)));
  const result: TimeSlot[] = [];
  for (let i = 0; i < n; i++) {
    const from = i * m;
    const to = from + m;
    const touching = all.filter((x) => x.s < to && x.e > from);
    const byKey = new Map<string, { app: AppInfo; duration: number; isIdle: boolean }>();
    for (const { item, s, e } of touching) {
      const share = Math.max(0, Math.min(e, to) - Math.max(s, from)) * 60;
      const k = appKey(item.appInfo);
      const agg = byKey.get(k);
      if (agg) {
        agg.duration += share;
        agg.app = item.appInfo;
        agg.isIdle = item.isIdle;
      } else {
        byKey.set(k, { app: item.appInfo, duration: share, isIdle: item.isIdle });
      }
    }
    let dominant: { app: AppInfo; duration: number; isIdle: boolean } | null = null;
    let total = 0;
    for (const agg of byKey.values()) {
      total += agg.duration;
      if (!dominant || agg.duration > dominant.duration) dominant = agg;
    }
    const aggregates = [...byKey.values()]
      .map((a) => ({ ...a, color: colorOf(a.app, a.isIdle) }))
      .sort((a, b) => b.duration - a.duration);
    result.push({
      slotIndex: i,
      startMinute: from,
      endMinute: to,
      segments: touching.map((x) => x.item),
      totalDuration: total,
      dominantApp: dominant?.app ?? null,
      dominantColor: dominant ? colorOf(dominant.app, dominant.isIdle) : colors.idle,
      appAggregates: aggregates,
    });
  }
  return result;
}

/** Hour numbers above the strip, one per hour whatever the slot size. */
export function hourLabels(key: GranularityKey): number[] {
  const { minutes: m, slots: n, labelInterval } = granularity(key);
  const out: number[] = [];
  for (let i = 0; i < n; i += labelInterval) out.push(Math.floor((i * m) / 60));
  return out;
}

/** A minute count as "HH:MM"; the end of the day is 24:00. */
export function slotTimeText(minute: number): string {
  const h = Math.floor(minute / 60);
  const mm = minute % 60;
  return `${String(h).padStart(2, '0')}:${String(mm).padStart(2, '0')}`;
}

/** Durations of the strip: "45s" under a minute, else "1h 5m" or "45m". */
export function stripDurationText(seconds: number): string {
  const s = Math.round(seconds);
  if (s < 60) return `${s}s`;
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h > 0 ? `${h}h ${m}m` : `${m}m`;
}

/** Height of a slot's bar as a share of the strip, at most 100. */
export function barHeight(slot: TimeSlot, key: GranularityKey): number {
  return Math.min(100, (slot.totalDuration / (granularity(key).minutes * 60)) * 100);
}

/** Bars of a slot that holds one idle event and nothing else are drawn faint. */
export function barOpacity(slot: TimeSlot): number {
  return slot.segments.length === 1 && slot.segments[0].isIdle ? 0.4 : 0.85;
}

export interface HourGroup {
  hour: number;
  totalSec: number;
  apps: { app: AppInfo; duration: number }[];
}

/**
 * Events gathered under the local hour of their start, with their whole length
 * (fractions of seconds kept), per application; latest hour first, longest
 * application first.
 */
export function hourlyAggregation(items: readonly TimelineItem[]): HourGroup[] {
  const hours = new Map<number, Map<string, { app: AppInfo; duration: number }>>();
  for (const item of items) {
    const start = new Date(item.start);
    const end = new Date(item.end);
    if (Number.isNaN(start.getTime()) || Number.isNaN(end.getTime())) continue;
    const hour = start.getHours();
    const duration = (end.getTime() - start.getTime()) / 1000;
    let apps = hours.get(hour);
    if (!apps) hours.set(hour, (apps = new Map()));
    const k = appKey(item.appInfo);
    const agg = apps.get(k);
    if (agg) {
      agg.duration += duration;
      agg.app = item.appInfo;
    } else {
      apps.set(k, { app: item.appInfo, duration });
    }
  }
  return [...hours.entries()]
    .sort((a, b) => b[0] - a[0])
    .map(([hour, apps]) => {
      const list = [...apps.values()].sort((a, b) => b.duration - a.duration);
      return { hour, totalSec: list.reduce((sum, a) => sum + a.duration, 0), apps: list };
    });
}

/** Applications dominant in some slot, in order of first appearance, with the colour of their last such slot. */
export function dominantLegend(slots: readonly TimeSlot[]): { app: AppInfo; color: string }[] {
  const seen = new Map<string, { app: AppInfo; color: string }>();
  for (const slot of slots) {
    if (!slot.dominantApp) continue;
    const k = slot.dominantApp.appId;
    const entry = seen.get(k);
    if (entry) entry.color = slot.dominantColor;
    else seen.set(k, { app: slot.dominantApp, color: slot.dominantColor });
  }
  return [...seen.values()];
}
