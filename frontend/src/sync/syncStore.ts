// The synchronisation engine's state and actions: one upload at a time, a
// 30-minute timer while signed in, short retries after a failure, the restore
// check at sign-in and a last upload when the window is closed.
import { create } from 'zustand';
import { getSyncState, syncData } from '@/lib/api';
import { invoke, isInDesktopShell, listen } from '@/lib/bridge';
import { useAuthStore } from '@/stores/auth';
import { syncLog } from './log';
import { accountOf, clearStoredCursor, loadStoredCursor, saveStoredCursor } from './cursor';
import { buildSyncPayload, cursorAt, feedCursors, headerOf, uploadLimits, utf8Length, type SyncPayload } from './payload';
import { performInitialRestore, runRestoreCheck } from './restore';

export const AUTO_SYNC_INTERVAL_MS = 30 * 60 * 1000;
export const MAX_RETRIES = 4;

export interface SyncResult {
  syncedAt: string;
  stats: { eventsAdded: number; appsAdded: number; duration: number };
}

export interface SyncState {
  isSyncing: boolean;
  lastSyncAt: string | null;
  lastSyncError: string | null;
  lastSyncErrorAt: string | null;
  syncCount: number;
  autoSyncEnabled: boolean;
  autoSyncIntervalId: number | null;
  isRestoring: boolean;
  restoreProgress: number;
  _retryCount?: number;
  // Where the next upload's feeds start: the local moment the last successful
  // upload began reading, so rows written during an upload are not skipped.
  // Kept in the local database too, for the account named beside it.
  _cursor?: string | null;
  // The account `_cursor` belongs to; undefined until read for an account.
  _cursorAccount?: string | null;
  // True while a restore check runs, so a second one is not started.
  _checking?: boolean;
  // Restores ended (done or failed) since the front end started: the
  // notification checks prime again after each.
  _restoresEnded?: number;
  // Restores that ended (done or failed) having sent at least one page to the
  // import: the views list it among the dependencies of their reads, so the
  // one on screen reads its figures again instead of keeping those it read
  // before the restored rows were there.
  restoresImported: number;
  startSync: () => Promise<SyncResult | null>;
  retrySync: () => void;
  enableAutoSync: () => void;
  disableAutoSync: () => void;
  fetchSyncState: () => Promise<void>;
  performInitialRestore: () => Promise<void>;
}

function readResult(answer: unknown): SyncResult {
  const a = answer as Partial<SyncResult> | null;
  const stats = a?.stats;
  if (
    !a ||
    typeof a.syncedAt !== 'string' ||
    a.syncedAt === '' ||
    !stats ||
    typeof stats.eventsAdded !== 'number' ||
    typeof stats.appsAdded !== 'number' ||
    typeof stats.duration !== 'number'
  ) {
    throw new Error('The service answered the upload without syncedAt or counts');
  }
  return a as SyncResult;
}

/** The answer of `get_events_upload_part`: events as JSON text, joined by commas. */
interface EventsPart {
  events: string;
  count: number;
  lastId: string | null;
  more: boolean;
}

/**
 * Sends the document, its events split into bodies of bounded size: the
 * first body carries every other list, the others only the header and
 * events. The events of each body are written by the native side as text
 * (`get_events_upload_part`, from the cursor, each part after the last event
 * of the one before) and go into the body unread, so the page never holds a
 * body's events as objects. The answer is the last upload's, with the counts
 * and durations of all of them added up; the first failure fails the whole.
 */
async function uploadInParts(payload: SyncPayload, eventsSince: string | null): Promise<SyncResult> {
  if (!payload.events) return readResult(await syncData(payload));
  const { events: _firstRead, ...lists } = payload;
  // Each body's text up to its events list, which the part then fills.
  const opening = (head: SyncPayload) => `${JSON.stringify(head).slice(0, -1)},"events":[`;
  let total: SyncResult | null = null;
  let afterId: string | null = null;
  for (let n = 1; ; n++) {
    const open = opening(n === 1 ? lists : headerOf(payload));
    const room = Math.max(1, uploadLimits.bodyBytes - utf8Length(open) - 2);
    const part: EventsPart = await invoke<EventsPart>('get_events_upload_part', { since: eventsSince, afterId, maxBytes: room });
    if (n > 1) syncLog('info', 'Uploading events, part %d (%d events)', n, part.count);
    const r = readResult(await syncData(`${open}${part.events}]}`));
    total = total
      ? {
          syncedAt: r.syncedAt,
          stats: {
            eventsAdded: total.stats.eventsAdded + r.stats.eventsAdded,
            appsAdded: total.stats.appsAdded + r.stats.appsAdded,
            duration: total.stats.duration + r.stats.duration,
          },
        }
      : r;
    if (!part.more || part.count === 0) return total;
    afterId = part.lastId;
  }
}

function timeInThirtyMinutes(): string {
  return new Date(Date.now() + AUTO_SYNC_INTERVAL_MS).toLocaleTimeString();
}

export const useSyncStore = create<SyncState>()((set, get) => {
  const scheduleRetry = () => {
    const n = get()._retryCount ?? 0;
    const delay = Math.min(1000 * 2 ** n, 30_000);
    if (n < MAX_RETRIES) {
      syncLog('info', 'Retrying in %dms (attempt %d/4)', delay, n + 1);
      set({ _retryCount: n + 1 });
      window.setTimeout(() => void get().startSync(), delay);
    } else {
      set({ _retryCount: 0 });
    }
  };

  return {
    isSyncing: false,
    lastSyncAt: null,
    lastSyncError: null,
    lastSyncErrorAt: null,
    syncCount: 0,
    autoSyncEnabled: false,
    autoSyncIntervalId: null,
    isRestoring: false,
    restoreProgress: 0,
    restoresImported: 0,

    startSync: async () => {
      if (useAuthStore.getState().status !== 'authenticated') {
        syncLog('info', 'Skipped: not authenticated');
        return null;
      }
      const { isSyncing, isRestoring, lastSyncAt, syncCount } = get();
      if (isSyncing || isRestoring) {
        syncLog('info', 'Skipped: sync/restore already in progress');
        return null;
      }
      set({ isSyncing: true, lastSyncError: null });
      syncLog('info', 'Starting sync... (last sync: %s)', lastSyncAt ?? 'never');
      try {
        const cursor = cursorAt(new Date());
        const account = accountOf(useAuthStore.getState().user);
        let from: string | null;
        if (get()._cursorAccount === account) {
          from = get()._cursor ?? null;
        } else {
          from = await loadStoredCursor(account);
          set({ _cursor: from, _cursorAccount: account });
        }
        const cursors = feedCursors(from);
        const payload = await buildSyncPayload(lastSyncAt, cursors, uploadLimits.eventsPerRead);
        syncLog(
          'info',
          'Payload prepared: %d apps, %d events, %d categories, %d checkIns, %d goals, %d achievements, %d dailyAggs, %d heatmap, %d rules, %d userAppCats, %d shieldUsage',
          payload.apps?.length ?? 0,
          payload.events?.length ?? 0,
          payload.categories?.length ?? 0,
          payload.checkIns?.length ?? 0,
          payload.goals?.length ?? 0,
          payload.userAchievements?.length ?? 0,
          payload.dailyAggs?.length ?? 0,
          payload.heatmapHourly?.length ?? 0,
          payload.rules?.length ?? 0,
          payload.userAppCategories?.length ?? 0,
          payload.shieldUsage?.length ?? 0,
        );
        const result = await uploadInParts(payload, cursors.events);
        const count = syncCount + 1;
        await saveStoredCursor(account, cursor);
        set({
          isSyncing: false,
          lastSyncAt: result.syncedAt,
          _cursor: cursor,
          _cursorAccount: account,
          lastSyncError: null,
          lastSyncErrorAt: null,
          syncCount: count,
          _retryCount: 0,
        });
        useAuthStore.getState().updateSyncState({
          lastSyncAt: result.syncedAt,
          syncCount: count,
          eventsCount: result.stats.eventsAdded,
          appsCount: result.stats.appsAdded,
        });
        syncLog(
          'info',
          'Sync #%d completed in %dms (events: +%d, apps: +%d). Next sync at %s',
          count,
          result.stats.duration,
          result.stats.eventsAdded,
          result.stats.appsAdded,
          timeInThirtyMinutes(),
        );
        return result;
      } catch (e) {
        const message = (e instanceof Error ? e.message : typeof e === 'string' ? e : '') || 'Sync failed';
        set({ isSyncing: false, lastSyncError: message, lastSyncErrorAt: new Date().toISOString() });
        syncLog('error', 'Sync failed: %s (details: %o)', message, e);
        scheduleRetry();
        return null;
      }
    },

    retrySync: () => {
      set({ _retryCount: 0 });
      void get().startSync();
    },

    enableAutoSync: () => {
      if (get().autoSyncIntervalId !== null) return;
      void get().startSync();
      const id = window.setInterval(() => void get().startSync(), AUTO_SYNC_INTERVAL_MS);
      set({ autoSyncEnabled: true, autoSyncIntervalId: id });
      syncLog('info', 'Auto sync enabled (interval: %ds)', AUTO_SYNC_INTERVAL_MS / 1000);
    },

    disableAutoSync: () => {
      const id = get().autoSyncIntervalId;
      if (id !== null) window.clearInterval(id);
      set({ autoSyncEnabled: false, autoSyncIntervalId: null });
      syncLog('info', 'Auto sync disabled');
    },

    fetchSyncState: async () => {
      try {
        const answer = await getSyncState();
        if (answer?.syncState) {
          set({ lastSyncAt: answer.syncState.lastSyncAt, syncCount: answer.syncState.syncCount });
        }
      } catch (e) {
        syncLog('error', 'Failed to fetch sync state:', e);
      }
    },

    performInitialRestore: async () => {
      if (isInDesktopShell()) {
        // The restored rows go up with the local ones in the next, full upload.
        set({ _cursor: null, _cursorAccount: undefined });
        await clearStoredCursor();
      }
      let pages = 0;
      try {
        await performInitialRestore(set, () => void pages++);
      } finally {
        set({
          _restoresEnded: (get()._restoresEnded ?? 0) + 1,
          restoresImported: get().restoresImported + (pages > 0 ? 1 : 0),
        });
      }
    },
  };
});

/**
 * How many restores may have brought rows in: a read that lists it among its
 * dependencies runs again when such a restore has ended.
 */
export function useRestoresImported(): number {
  return useSyncStore((s) => s.restoresImported);
}

/** Runs the restore check, then switches auto sync on if the user is still signed in. */
export async function checkThenEnableAutoSync(): Promise<void> {
  const store = useSyncStore;
  if (store.getState()._checking) return;
  store.setState({ _checking: true });
  try {
    syncLog('info', 'User authenticated, checking if initial restore needed...');
    await runRestoreCheck(() => store.getState().performInitialRestore());
  } finally {
    store.setState({ _checking: false });
  }
  if (useAuthStore.getState().status === 'authenticated' && !store.getState().autoSyncEnabled) {
    store.getState().enableAutoSync();
  }
}

let watchersInstalled = false;

/** The session and close watchers; installed once. */
export function installSyncWatchers(): void {
  if (watchersInstalled) return;
  watchersInstalled = true;
  syncLog('info', 'Auth subscription registered, waiting for login...');
  const onSession = (status: string) => {
    const sync = useSyncStore.getState();
    if (status === 'authenticated' && !sync.autoSyncEnabled) {
      void checkThenEnableAutoSync();
    } else if (status === 'unauthenticated' && sync.autoSyncEnabled) {
      syncLog('info', 'User logged out, disabling auto sync');
      sync.disableAutoSync();
    }
  };
  useAuthStore.subscribe((auth) => onSession(auth.status));
  // A session restored before the watcher existed counts as a change too.
  onSession(useAuthStore.getState().status);
  listen('window_close_requested', () => {
    const sync = useSyncStore.getState();
    if (sync.autoSyncEnabled && !sync.isSyncing) {
      syncLog('info', 'Window closing, performing final sync...');
      void sync.startSync();
    }
  }).catch(() => {});
}
