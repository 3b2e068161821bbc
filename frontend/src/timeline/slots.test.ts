import { describe, expect, it } from 'vitest';
import type { TimelineItem } from './types';
import {
  barHeight, barOpacity, buildSlots, dominantLegend, hourLabels, hourlyAggregation, slotTimeText, stripDurationText,
  TIMELINE_GRANULARITIES,
} from './slots';

const DAY = '2026-03-10';
const NEXT = '2026-03-11';
const colors = { idle: 'IDLE', app: (id: string) => `C(${id})` };

/** An event between two local clock times ("HH:MM:SS"), on DAY unless a date is given. */
function ev(app: string, from: string, to: string, opts: { idle?: boolean; toDay?: string; id?: string } = {}): TimelineItem {
  const start = new Date(`${DAY}T${from}`);
  const end = new Date(`${opts.toDay ?? DAY}T${to}`);
  return {
    id: opts.id ?? `${app}-${from}`,
    start: start.toISOString(),
    end: end.toISOString(),
    appInfo: { appId: app, processName: `${app}.exe`, displayName: app.toUpperCase(), iconPath: null },
    category: null,
    productivityScore: 0.7,
    isIdle: opts.idle ?? false,
    title: null,
    domain: null,
    pageTitle: null,
  };
}

describe('timeline slots', () => {
  it('cuts every granularity into its slots with one label per hour', () => {
    for (const g of TIMELINE_GRANULARITIES) {
      const slots = buildSlots([], g.key, DAY, colors);
      expect(slots).toHaveLength(g.slots);
      expect(slots[g.slots - 1].endMinute).toBe(1440);
      expect(hourLabels(g.key)).toEqual(Array.from({ length: 24 }, (_, h) => h));
      expect(slots.every((s) => s.totalDuration === 0 && s.dominantApp === null && s.dominantColor === 'IDLE')).toBe(true);
    }
  });

  it('draws a lone idle event faint at its share of the slot', () => {
    const slots = buildSlots([ev('code', '10:00:00', '10:20:00', { idle: true })], '30min', DAY, colors);
    const slot = slots[20];
    expect(slot.totalDuration).toBe(1200);
    expect(barHeight(slot, '30min')).toBeCloseTo(66.67, 2);
    expect(barOpacity(slot)).toBe(0.4);
    expect(slot.dominantColor).toBe('IDLE');
    expect(slots[21].segments).toHaveLength(0);
  });

  it('lets the first of two equal applications dominate and sorts the aggregates longest first', () => {
    const slot = buildSlots(
      [ev('b', '09:00:00', '09:15:00'), ev('a', '09:15:00', '09:30:00'), ev('b', '09:40:00', '09:45:00')],
      '30min', DAY, colors,
    );
    expect(slot[18].dominantApp?.appId).toBe('b');
    expect(slot[18].dominantColor).toBe('C(b)');
    expect(barOpacity(slot[18])).toBe(0.85);
    const second = buildSlots([ev('a', '09:00:00', '09:10:00'), ev('b', '09:10:00', '09:30:00')], '30min', DAY, colors)[18];
    expect(second.appAggregates.map((a) => [a.app.appId, a.duration])).toEqual([['b', 1200], ['a', 600]]);
    expect(second.dominantApp?.appId).toBe('b');
  });

  it('counts clock minutes: a minute crossed counts whole, one within a minute counts nothing', () => {
    const slots = buildSlots([ev('a', '10:00:50', '10:01:10'), ev('b', '11:00:05', '11:00:55')], '5min', DAY, colors);
    expect(slots[120].totalDuration).toBe(60);
    expect(slots[132].segments).toHaveLength(0);
  });

  it('runs an event that crosses midnight to the end of the strip', () => {
    const slots = buildSlots([ev('late', '23:40:00', '00:30:00', { toDay: NEXT })], '30min', DAY, colors);
    expect(slots[47].totalDuration).toBe(1200);
    expect(slots[47].dominantApp?.appId).toBe('late');
    expect(slots[46].totalDuration).toBe(0);
    // An event ending exactly at the next midnight, as the tracker splits them.
    const split = buildSlots([ev('x', '23:00:00', '00:00:00', { toDay: NEXT })], '60min', DAY, colors);
    expect(split[23].totalDuration).toBe(3600);
  });

  it('keys an application without id by its process name', () => {
    const item = ev('', '08:00:00', '08:30:00');
    const slot = buildSlots([item, { ...item, id: 'second', start: new Date(`${DAY}T08:30:00`).toISOString(), end: new Date(`${DAY}T08:45:00`).toISOString() }], '60min', DAY, colors)[8];
    expect(slot.appAggregates).toHaveLength(1);
    expect(slot.appAggregates[0].duration).toBe(2700);
  });

  it('lists dominant applications once with the colour of their last slot', () => {
    const slots = buildSlots(
      [ev('a', '08:00:00', '08:30:00'), ev('b', '09:00:00', '09:30:00'), ev('a', '10:00:00', '10:30:00', { idle: true })],
      '30min', DAY, colors,
    );
    expect(dominantLegend(slots).map((l) => [l.app.appId, l.color])).toEqual([['a', 'IDLE'], ['b', 'C(b)']]);
  });
});

describe('timeline texts and hours', () => {
  it.each([
    [0, '00:00'], [90, '01:30'], [1440, '24:00'],
  ])('minute %i reads %s', (m, text) => expect(slotTimeText(m)).toBe(text));

  it.each([
    [0.4, '0s'], [59.4, '59s'], [59.6, '1m'], [2700, '45m'], [3900, '1h 5m'],
  ])('%f seconds read %s', (s, text) => expect(stripDurationText(s)).toBe(text));

  it('gathers events under the hour they start, latest hour first, longest application first', () => {
    const groups = hourlyAggregation([
      ev('a', '09:10:00', '09:20:00'),
      ev('b', '09:30:00', '10:30:00'),
      ev('a', '09:50:00', '09:50:00.500'),
      ev('c', '14:00:00', '14:01:00'),
    ]);
    expect(groups.map((g) => g.hour)).toEqual([14, 9]);
    expect(groups[1].apps.map((a) => [a.app.appId, a.duration])).toEqual([['b', 3600], ['a', 600.5]]);
    expect(groups[1].totalSec).toBe(4200.5);
  });
});
