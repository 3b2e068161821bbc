import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MILESTONE_MARK_PART, createMilestonePoller } from './milestonePoller';
import type { MilestoneEvent } from './types';

const m = (id: string, type = 'focus_25min'): MilestoneEvent => ({
  id, milestoneType: type, triggeredAt: '2026-03-01T09:15:02.500+00:00', seen: false, cooldownUntil: '2026-03-01T09:45:02.500+00:00',
});

/** A native side whose pending list the test sets; marks can be made to fail. */
function fakeNative() {
  const state = { pending: [] as MilestoneEvent[], markFails: false, fetches: 0, marks: [] as string[][] };
  const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
    if (cmd === 'get_pending_milestones') {
      state.fetches++;
      return [...state.pending] as never;
    }
    if (cmd === 'mark_milestones_seen') {
      const ids = args!.ids as string[];
      state.marks.push(ids);
      if (state.markFails) throw 'database is locked';
      state.pending = state.pending.filter((p) => !ids.includes(p.id));
      return null as never;
    }
    throw `unexpected ${cmd}`;
  });
  return { state, poller: createMilestonePoller({ invoke, enabled: () => true }) };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('milestone poller', () => {
  it('polls at once and every 30 s, marks the batch seen and hands over one at a time', async () => {
    const { state, poller } = fakeNative();
    const got: string[] = [];
    const host = poller.register((x) => got.push(x.id), false);
    await flush();
    expect(state.fetches).toBe(1);
    state.pending = [m('a'), m('b')];
    await vi.advanceTimersByTimeAsync(30_000);
    expect(state.marks).toEqual([['a', 'b']]);
    expect(got).toEqual(['a']);
    // The newer one waits for the next poll that finds something new.
    await vi.advanceTimersByTimeAsync(30_000);
    expect(got).toEqual(['a']);
    state.pending = [m('c')];
    await vi.advanceTimersByTimeAsync(30_000);
    expect(got).toEqual(['a', 'b']);
    expect(state.fetches).toBe(4);
    host.unregister();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(state.fetches).toBe(4);
  });

  it('marks a backlog of 2,001 milestones in parts of 1,000 ids', async () => {
    const { state, poller } = fakeNative();
    state.pending = Array.from({ length: 2001 }, (_, i) => m(`m${i}`));
    const got: string[] = [];
    poller.register((x) => got.push(x.id), false);
    await flush();
    expect(state.marks.map((ids) => ids.length)).toEqual([MILESTONE_MARK_PART, MILESTONE_MARK_PART, 1]);
    expect(state.marks.flat()).toEqual(Array.from({ length: 2001 }, (_, i) => `m${i}`));
    expect(state.pending).toEqual([]);
    expect(got[0]).toBe('m0');
  });

  it('celebrates a milestone once when it comes back after a failed mark or from overlapping polls', async () => {
    const { state, poller } = fakeNative();
    state.pending = [m('a')];
    state.markFails = true;
    const got: string[] = [];
    poller.register((x) => got.push(x.id), false);
    await flush();
    // Two overlapping polls and a timer poll all see the same unseen row.
    await Promise.all([poller.poll(), poller.poll()]);
    await vi.advanceTimersByTimeAsync(30_000);
    await vi.advanceTimersByTimeAsync(500);
    expect(got).toEqual(['a']);
    // The mark is retried with the row that came back.
    state.markFails = false;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(state.pending).toEqual([]);
    expect(got).toEqual(['a']);
  });

  it('holds milestones while the receiver is in focus mode and hands back to the earlier host', async () => {
    const { state, poller } = fakeNative();
    const root: string[] = [];
    const page: string[] = [];
    poller.register((x) => root.push(x.id), false);
    await flush();
    const focusPage = poller.register((x) => page.push(x.id), true);
    state.pending = [m('a'), m('b'), m('c')];
    await vi.advanceTimersByTimeAsync(30_000);
    expect([root, page]).toEqual([[], []]);
    focusPage.setFocusMode(false);
    await vi.advanceTimersByTimeAsync(499);
    expect(page).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(page).toEqual(['a']);
    focusPage.unregister();
    // A host mounted again receives 500 ms later; the poller kept running for the root host.
    const again = poller.register((x) => page.push(x.id), false);
    await vi.advanceTimersByTimeAsync(500);
    expect(page).toEqual(['a', 'b']);
    again.unregister();
    state.pending = [m('d')];
    await vi.advanceTimersByTimeAsync(30_000);
    expect(root).toEqual(['c']);
  });

  it('stays quiet after a failed fetch and outside the desktop shell', async () => {
    const invoke = vi.fn(async () => {
      throw 'no database';
    });
    const got: string[] = [];
    createMilestonePoller({ invoke, enabled: () => true }).register((x) => got.push(x.id), false);
    await vi.advanceTimersByTimeAsync(31_000);
    expect(invoke).toHaveBeenCalledTimes(2);
    const outside = vi.fn();
    createMilestonePoller({ invoke: outside, enabled: () => false }).register(() => {}, false);
    await vi.advanceTimersByTimeAsync(31_000);
    expect(outside).not.toHaveBeenCalled();
    expect(got).toEqual([]);
  });
});
