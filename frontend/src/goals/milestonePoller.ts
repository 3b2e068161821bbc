import { invoke, isInDesktopShell } from '@/lib/bridge';
import type { MilestoneEvent } from './types';

export const MILESTONE_POLL_MS = 30_000;
export const MILESTONE_DELIVERY_DELAY_MS = 500;
/** Ids sent in one `mark_milestones_seen` call. */
export const MILESTONE_MARK_PART = 1000;

export type MilestoneReceiver = (milestone: MilestoneEvent) => void;

export interface MilestoneHost {
  /** Changes this host's focus-mode flag; turning it off delivers 500 ms later. */
  setFocusMode(isFocusMode: boolean): void;
  /** Removes this host; the host mounted before it receives again. */
  unregister(): void;
}

export interface MilestonePoller {
  register(deliver: MilestoneReceiver, isFocusMode: boolean): MilestoneHost;
  /** One poll now (also what the timer runs). */
  poll(): Promise<void>;
}

interface Deps {
  invoke: <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;
  enabled: () => boolean;
}

interface HostEntry {
  deliver: MilestoneReceiver;
  isFocusMode: boolean;
}

/**
 * One poller per front end: fetches unseen milestones, marks them seen at
 * once and hands them one at a time to the most recently mounted host.
 *
 * A milestone can come back from the native side after it was fetched: two
 * polls can overlap before either mark lands, and a failed mark leaves the
 * row unseen. Every id fetched is therefore remembered, and a milestone is
 * queued only the first time it is seen, so it is celebrated once.
 */
export function createMilestonePoller(deps: Deps): MilestonePoller {
  const hosts: HostEntry[] = [];
  const queue: MilestoneEvent[] = [];
  const fetched = new Set<string>();
  let timer: ReturnType<typeof setInterval> | null = null;

  const deliver = () => {
    const receiver = hosts[hosts.length - 1];
    if (!receiver || receiver.isFocusMode || queue.length === 0) return;
    receiver.deliver(queue.shift()!);
  };

  const poll = async () => {
    if (!deps.enabled()) return;
    let list: MilestoneEvent[];
    try {
      list = await deps.invoke<MilestoneEvent[]>('get_pending_milestones');
    } catch {
      return;
    }
    if (!Array.isArray(list) || list.length === 0) return;
    // Marking again ids already fetched retries a mark that failed before. A
    // long backlog (months of milestones without a window) goes in parts, each
    // marked on its own.
    const ids = list.map((m) => m.id);
    for (let at = 0; at < ids.length; at += MILESTONE_MARK_PART) {
      await deps.invoke('mark_milestones_seen', { ids: ids.slice(at, at + MILESTONE_MARK_PART) }).catch(() => {});
    }
    for (const m of list) {
      if (fetched.has(m.id)) continue;
      fetched.add(m.id);
      queue.push(m);
    }
    deliver();
  };

  const start = () => {
    if (timer !== null) return;
    void poll();
    timer = setInterval(() => void poll(), MILESTONE_POLL_MS);
  };

  const stop = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
  };

  return {
    poll,
    register(receive, isFocusMode) {
      const entry: HostEntry = { deliver: receive, isFocusMode };
      hosts.push(entry);
      start();
      if (!isFocusMode) setTimeout(deliver, MILESTONE_DELIVERY_DELAY_MS);
      return {
        setFocusMode(flag) {
          const was = entry.isFocusMode;
          entry.isFocusMode = flag;
          if (was && !flag && hosts[hosts.length - 1] === entry) setTimeout(deliver, MILESTONE_DELIVERY_DELAY_MS);
        },
        unregister() {
          const i = hosts.indexOf(entry);
          if (i >= 0) hosts.splice(i, 1);
          if (hosts.length === 0) stop();
        },
      };
    },
  };
}

export const milestonePoller = createMilestonePoller({ invoke, enabled: isInDesktopShell });
