import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '@/test/fakeShell';
import { useAuthStore } from '@/stores/auth';
import * as api from '@/lib/api';
import { buildSyncPayload, cursorAt, feedCursors, uploadLimits, type SyncPayload } from './payload';
import { SYNC_CURSOR_KEY } from './cursor';
import { checkThenEnableAutoSync, installSyncWatchers, useSyncStore } from './syncStore';

vi.mock('@/lib/api', async (original) => ({
  ...(await original<typeof import('@/lib/api')>()),
  syncData: vi.fn(),
  getSyncState: vi.fn(),
  getDownloadSummary: vi.fn(),
  downloadPageText: vi.fn(),
}));

const syncData = vi.mocked(api.syncData);
const getSyncState = vi.mocked(api.getSyncState);

type Handlers = Parameters<typeof installFakeShell>[0];

function feeds(overrides: Handlers = {}): Handlers {
  return {
    get_all_apps: () => [{ appId: 'a', processName: 'p', displayName: 'P', iconPath: null, iconData: 'data:x', bundleId: null }],
    get_events_since: () => [{ id: 'e1' }],
    get_all_categories: () => [{ categoryId: 'cat_dev' }],
    get_all_check_ins: () => [],
    get_all_user_achievements: () => [],
    get_point_logs_since: () => [],
    get_user_level: () => ({ totalPoints: 5, currentLevel: 1, pointsToNext: 95, updatedAt: '2025-01-01T00:00:00Z' }),
    get_all_streaks: () => [],
    get_protection_shields: () => ({ total: 1, maxHold: 2, usedDates: [], updatedAt: null }),
    get_all_goals: () => [{ goalId: 'g' }],
    get_goal_progress_since: () => [
      { goalId: 'g', date: '2025-01-02', currentValue: 1, targetValue: 2, completed: false, completedAt: null },
      { id: 'kept', goalId: 'g', date: '2025-01-03', currentValue: 1, targetValue: 2, completed: false, completedAt: null },
    ],
    get_daily_aggs_since: () => [],
    get_heatmap_hourly_since: () => [],
    get_all_rules: () => [],
    get_user_app_categories: () => [{ appId: 'a', categoryId: 'cat_dev', customName: null }],
    get_all_shield_usage: () => [],
    get_events_upload_part: () => ({ events: '{"id":"e1"}', count: 1, lastId: 'e1', more: false }),
    ...overrides,
  };
}

const body = (i: number) => JSON.parse(syncData.mock.calls[i][0] as string) as SyncPayload;

const OK = { syncedAt: '2025-03-10T12:00:00.000Z', stats: { eventsAdded: 1, appsAdded: 1, duration: 5 } };
let shell: ReturnType<typeof installFakeShell>;

beforeEach(() => {
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  localStorage.clear();
  shell = installFakeShell(feeds());
  useAuthStore.setState({ status: 'authenticated', syncState: null });
  useSyncStore.setState({
    isSyncing: false, lastSyncAt: null, lastSyncError: null, lastSyncErrorAt: null, syncCount: 0,
    autoSyncEnabled: false, autoSyncIntervalId: null, isRestoring: false, restoreProgress: 0,
    _retryCount: 0, _cursor: null, _cursorAccount: undefined, _checking: false,
  });
  syncData.mockReset();
  getSyncState.mockReset();
});

afterEach(() => {
  useSyncStore.getState().disableAutoSync();
  shell.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('buildSyncPayload', () => {
  it('reads the sixteen feeds in order and shapes the document', async () => {
    const doc = await buildSyncPayload(null);
    expect(shell.calls.map((c) => c.cmd)).toEqual(Object.keys(feeds()).filter((k) => k !== 'get_events_upload_part'));
    for (const c of shell.calls.filter((c) => c.cmd.endsWith('_since'))) {
      // The events feed answers in parts only: its first part is asked for by size.
      expect(c.args).toEqual(c.cmd === 'get_events_since' ? { since: null, limit: 5000 } : { since: null });
    }
    expect(Object.keys(doc).slice(0, 4)).toEqual(['deviceId', 'deviceName', 'platform', 'apps']);
    expect(doc.apps?.[0]).not.toHaveProperty('iconData');
    expect(doc.userLevels).toEqual([{ id: 'main', totalPoints: 5, currentLevel: 1, pointsToNext: 95, updatedAt: '2025-01-01T00:00:00Z' }]);
    expect(doc.protectionShields?.[0]).toMatchObject({ id: 'main', total: 1, maxHold: 2 });
    expect(doc.protectionShields?.[0]).not.toHaveProperty('usedDates');
    expect(String(doc.protectionShields?.[0].updatedAt)).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(doc.goalProgress?.map((p) => p.id)).toEqual(['g_2025-01-02', 'kept']);
    expect(Object.keys(doc.userAppCategories?.[0] ?? {})).toEqual(['appId', 'categoryId', 'customName', 'createdAt', 'updatedAt']);
  });

  it('turns failed feeds into empty lists and keeps the others', async () => {
    shell.remove();
    shell = installFakeShell(feeds({
      get_all_apps: () => { throw 'no apps'; },
      get_all_goals: () => { throw 'no goals'; },
      get_user_level: () => { throw 'no level'; },
    }));
    const doc = await buildSyncPayload('2025-03-10T12:00:00.000Z');
    expect(doc.lastSyncAt).toBe('2025-03-10T12:00:00.000Z');
    expect(doc.apps).toEqual([]);
    expect(doc.goals).toEqual([]);
    expect(doc.userLevels).toEqual([]);
    expect(doc.events).toEqual([{ id: 'e1' }]);
  });

  it('falls back to the header when a feed answers something that is not a list', async () => {
    shell.remove();
    shell = installFakeShell(feeds({ get_all_rules: () => 'oops' }));
    const doc = await buildSyncPayload(null);
    expect(Object.keys(doc)).toEqual(['deviceId', 'deviceName', 'platform']);
  });
});

describe('feed cursors', () => {
  it('sends again the events and goal progress of the cursor day', () => {
    const cursor = '2025-03-10T12:00:00+00:00';
    const at = new Date(cursor);
    const midnight = new Date(at.getFullYear(), at.getMonth(), at.getDate());
    const c = feedCursors(cursor);
    expect(c.since).toBe(cursor);
    expect(new Date(c.events!).getTime()).toBe(midnight.getTime() - 1000);
    expect(c.events).toMatch(/\+00:00$/);
    const dayBefore = new Date(midnight.getTime() - 12 * 3600 * 1000);
    expect(c.goalProgress).toBe(
      `${dayBefore.getFullYear()}-${String(dayBefore.getMonth() + 1).padStart(2, '0')}-${String(dayBefore.getDate()).padStart(2, '0')}`,
    );
    expect(feedCursors(null)).toEqual({ since: null, events: null, goalProgress: null });
    expect(cursorAt(new Date('2025-03-10T12:00:00.500Z'))).toBe('2025-03-10T11:59:59+00:00');
  });
});

describe('startSync', () => {
  it('uploads, moves the cursor and tells the session store', async () => {
    syncData.mockResolvedValue(OK);
    const result = await useSyncStore.getState().startSync();
    expect(result).toEqual(OK);
    const s = useSyncStore.getState();
    expect(s).toMatchObject({ isSyncing: false, lastSyncAt: OK.syncedAt, syncCount: 1, lastSyncError: null });
    expect(useAuthStore.getState().syncState).toEqual({ lastSyncAt: OK.syncedAt, syncCount: 1, eventsCount: 1, appsCount: 1 });

    // The next upload reads from the local moment the first one started.
    shell.calls.length = 0;
    await useSyncStore.getState().startSync();
    const since = (cmd: string) => shell.calls.find((c) => c.cmd === cmd)?.args.since;
    expect(since('get_point_logs_since')).toBe(s._cursor);
    expect(since('get_events_since')).toBe(feedCursors(s._cursor!).events);
    expect(body(1)).toMatchObject({ lastSyncAt: OK.syncedAt });
    expect(useSyncStore.getState().syncCount).toBe(2);
  });

  it.each([
    ['an answer without syncedAt', { stats: OK.stats }, 'The service answered the upload without syncedAt or counts'],
    ['an answer without counts', { syncedAt: OK.syncedAt }, 'The service answered the upload without syncedAt or counts'],
  ])('treats %s as a failure and keeps the cursor', async (_name, answer, message) => {
    useSyncStore.setState({ lastSyncAt: 'before', _cursor: 'cursor', _cursorAccount: null, syncCount: 3 });
    syncData.mockResolvedValue(answer as never);
    vi.useFakeTimers();
    expect(await useSyncStore.getState().startSync()).toBeNull();
    expect(useSyncStore.getState()).toMatchObject({ lastSyncAt: 'before', _cursor: 'cursor', syncCount: 3, lastSyncError: message });
  });

  it('records a failure without message as "Sync failed" and retries four times', async () => {
    vi.useFakeTimers();
    syncData.mockRejectedValue(new api.ApiError('', 500, null));
    await useSyncStore.getState().startSync();
    expect(useSyncStore.getState().lastSyncError).toBe('Sync failed');
    for (const delay of [1000, 2000, 4000, 8000]) {
      expect(syncData).toHaveBeenCalledTimes(1 + [1000, 2000, 4000, 8000].indexOf(delay));
      await vi.advanceTimersByTimeAsync(delay);
    }
    expect(syncData).toHaveBeenCalledTimes(5);
    expect(useSyncStore.getState()._retryCount).toBe(0);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(syncData).toHaveBeenCalledTimes(5);
  });

  it('is skipped while signed out, uploading or restoring', async () => {
    useAuthStore.setState({ status: 'unauthenticated' });
    expect(await useSyncStore.getState().startSync()).toBeNull();
    useAuthStore.setState({ status: 'authenticated' });
    useSyncStore.setState({ isRestoring: true });
    expect(await useSyncStore.getState().startSync()).toBeNull();
    expect(syncData).not.toHaveBeenCalled();
    expect(shell.calls).toEqual([]);
  });
});

describe('the kept upload cursor', () => {
  const stored = (account: string, cursor: string) => JSON.stringify({ account, cursor });
  // A native side whose settings table keeps what is written.
  function withSettings(initial: string | null) {
    const kv: Record<string, string | null> = { [SYNC_CURSOR_KEY]: initial };
    shell.remove();
    shell = installFakeShell(feeds({
      get_kv_setting: (a) => kv[a.key as string] ?? null,
      set_kv_setting: (a) => { kv[a.key as string] = a.value as string; return null; },
    }));
    return kv;
  }
  const since = (cmd: string) => shell.calls.find((c) => c.cmd === cmd)?.args.since;

  it('goes on from the cursor of the last run and keeps the new one', async () => {
    const kv = withSettings(stored('u1', '2025-03-10T11:59:59+00:00'));
    useAuthStore.setState({ user: { id: 'u1', email: 'u1@example.org' } });
    syncData.mockResolvedValue(OK);
    await useSyncStore.getState().startSync();
    expect(since('get_point_logs_since')).toBe('2025-03-10T11:59:59+00:00');
    expect(since('get_events_since')).toBe(feedCursors('2025-03-10T11:59:59+00:00').events);
    const kept = JSON.parse(kv[SYNC_CURSOR_KEY]!);
    expect(kept).toEqual({ account: 'u1', cursor: useSyncStore.getState()._cursor });
    expect(kept.cursor).not.toBe('2025-03-10T11:59:59+00:00');
  });

  it('uploads in full for another account and forgets the other cursor', async () => {
    const kv = withSettings(stored('u2', '2025-03-10T11:59:59+00:00'));
    useAuthStore.setState({ user: { id: 'u1', email: 'u1@example.org' } });
    syncData.mockRejectedValueOnce(new Error('offline'));
    vi.useFakeTimers();
    await useSyncStore.getState().startSync();
    expect(since('get_point_logs_since')).toBeNull();
    // Cleared at once, not only after a successful upload.
    expect(kv[SYNC_CURSOR_KEY]).toBe('');

    // Within one run too: the cursor of the account signed in before is not used.
    syncData.mockResolvedValue(OK);
    await vi.advanceTimersByTimeAsync(1000);
    expect(JSON.parse(kv[SYNC_CURSOR_KEY]!).account).toBe('u1');
    useAuthStore.setState({ user: { id: 'u3', email: 'u3@example.org' } });
    shell.calls.length = 0;
    await useSyncStore.getState().startSync();
    expect(since('get_point_logs_since')).toBeNull();
    expect(JSON.parse(kv[SYNC_CURSOR_KEY]!).account).toBe('u3');
  });

  it('is cleared by a restore, whose next upload is a full one', async () => {
    const kv = withSettings(stored('u1', '2025-03-10T11:59:59+00:00'));
    useAuthStore.setState({ user: { id: 'u1' } });
    useSyncStore.setState({ _cursor: '2025-03-10T11:59:59+00:00', _cursorAccount: 'u1' });
    vi.mocked(api.getDownloadSummary).mockResolvedValue({ totalRecords: 0, estimatedPages: 0 });
    await useSyncStore.getState().performInitialRestore();
    expect(kv[SYNC_CURSOR_KEY]).toBe('');
    syncData.mockResolvedValue(OK);
    await useSyncStore.getState().startSync();
    expect(since('get_events_since')).toBeNull();
  });

  it('counts every restore that ended, done or failed, for the notification checks', async () => {
    withSettings(stored('u1', '2025-03-10T11:59:59+00:00'));
    const before = useSyncStore.getState()._restoresEnded ?? 0;
    vi.mocked(api.getDownloadSummary).mockResolvedValue({ totalRecords: 0, estimatedPages: 0 });
    await useSyncStore.getState().performInitialRestore();
    vi.mocked(api.getDownloadSummary).mockRejectedValue(new Error('offline'));
    await expect(useSyncStore.getState().performInitialRestore()).rejects.toThrow('offline');
    expect(useSyncStore.getState()._restoresEnded).toBe(before + 2);
    expect(useSyncStore.getState().isRestoring).toBe(false);
  });
});

describe('a restore that brought rows in', () => {
  // Each case: the service's summary, its pages (hasMore), and the import that fails (1-based, 0 for none).
  it.each([
    { name: 'two pages imported', summary: { totalRecords: 9000, estimatedPages: 2 }, more: [true, false], failAt: 0, counts: 1 },
    { name: 'a failure after the first page', summary: { totalRecords: 9000, estimatedPages: 2 }, more: [true, false], failAt: 2, counts: 1 },
    // It may have committed some of its tables before failing.
    { name: 'the first import failing', summary: { totalRecords: 9000, estimatedPages: 2 }, more: [true, false], failAt: 1, counts: 1 },
    { name: 'no records on the service', summary: { totalRecords: 0, estimatedPages: 0 }, more: [], failAt: 0, counts: 0 },
    { name: 'records but no page', summary: { totalRecords: 3, estimatedPages: 0 }, more: [], failAt: 0, counts: 0 },
    { name: 'a failed summary', summary: null, more: [], failAt: 0, counts: 0 },
  ])('is counted for the views to read again: $name', async ({ summary, more, failAt, counts }) => {
    let imports = 0;
    shell.remove();
    shell = installFakeShell(feeds({
      get_kv_setting: () => null,
      set_kv_setting: () => null,
      import_restore_page: () => {
        if (++imports === failAt) throw 'import failed';
        return { imported: { events: 1 }, hasMore: more[imports - 1] };
      },
    }));
    if (summary) vi.mocked(api.getDownloadSummary).mockResolvedValue(summary);
    else vi.mocked(api.getDownloadSummary).mockRejectedValue(new Error('offline'));
    vi.mocked(api.downloadPageText).mockResolvedValue('{}');
    const before = useSyncStore.getState();
    const restore = useSyncStore.getState().performInitialRestore();
    if (failAt > 0 || !summary) await expect(restore).rejects.toBeTruthy();
    else await restore;
    const after = useSyncStore.getState();
    expect(after._restoresEnded).toBe((before._restoresEnded ?? 0) + 1);
    expect(after.restoresImported).toBe(before.restoresImported + counts);
  });
});

describe('an upload in parts', () => {
  const saved = { ...uploadLimits };
  afterEach(() => Object.assign(uploadLimits, saved));

  const event = (i: number) => ({ id: `e${i}`, tsStart: `2025-01-01T00:00:${String(i).padStart(2, '0')}Z`, pageTitle: 'x'.repeat(40) });
  // The native part writer: as many events after `afterId` as fit `maxBytes`, one at least.
  function history(count: number) {
    const all = Array.from({ length: count }, (_, i) => event(i));
    return feeds({
      get_events_since: (a) => all.slice(0, a.limit as number),
      get_events_upload_part: (a) => {
        let i = a.afterId ? all.findIndex((e) => e.id === a.afterId) + 1 : 0;
        const texts: string[] = [];
        let size = 0;
        while (i < all.length) {
          const t = JSON.stringify(all[i]);
          if (texts.length > 0 && size + 1 + t.length > (a.maxBytes as number)) break;
          size += (texts.length > 0 ? 1 : 0) + t.length;
          texts.push(t);
          i++;
        }
        return { events: texts.join(','), count: texts.length, lastId: all[i - 1]?.id ?? null, more: i < all.length };
      },
    });
  }

  it('sends every event once, in bounded bodies written from native parts, and moves the cursor after the last', async () => {
    Object.assign(uploadLimits, { eventsPerRead: 4, bodyBytes: 1500 });
    shell.remove();
    shell = installFakeShell(history(23));
    let n = 0;
    syncData.mockImplementation(async () => ({ syncedAt: `2025-03-10T12:00:0${n++}.000Z`, stats: { eventsAdded: 2, appsAdded: n === 1 ? 1 : 0, duration: 3 } }));
    const result = await useSyncStore.getState().startSync();

    const texts = syncData.mock.calls.map((c) => c[0] as string);
    const bodies = texts.map((t) => JSON.parse(t) as SyncPayload);
    expect(bodies.length).toBeGreaterThan(2);
    expect(bodies.flatMap((b) => b.events!.map((e) => e.id))).toEqual(Array.from({ length: 23 }, (_, i) => `e${i}`));
    // No body passes the bound, and each but the last is as full as the next event allows.
    for (const t of texts) expect(t.length).toBeLessThanOrEqual(1500);
    bodies.slice(0, -1).forEach((_, i) => {
      const next = bodies[i + 1].events![0];
      expect(texts[i].length + 1 + JSON.stringify(next).length).toBeGreaterThan(1500);
    });
    expect(bodies[0]).toHaveProperty('apps');
    for (const b of bodies.slice(1)) expect(Object.keys(b)).toEqual(['deviceId', 'deviceName', 'platform', 'events']);
    // Each part continues after the last event of the one before, from the events cursor.
    const parts = shell.calls.filter((c) => c.cmd === 'get_events_upload_part');
    expect(parts).toHaveLength(bodies.length);
    expect(parts[0].args).toMatchObject({ since: null, afterId: null });
    parts.slice(1).forEach((p, i) => expect(p.args.afterId).toBe(bodies[i].events!.at(-1)!.id));
    expect(result).toEqual({
      syncedAt: `2025-03-10T12:00:0${bodies.length - 1}.000Z`,
      stats: { eventsAdded: 2 * bodies.length, appsAdded: 1, duration: 3 * bodies.length },
    });
    expect(useSyncStore.getState()).toMatchObject({ syncCount: 1, lastSyncAt: result!.syncedAt });
  });

  it('keeps the cursor when a later part fails', async () => {
    Object.assign(uploadLimits, { eventsPerRead: 4, bodyBytes: 1500 });
    shell.remove();
    shell = installFakeShell(history(23));
    useSyncStore.setState({ _cursor: null, _cursorAccount: null });
    syncData.mockResolvedValueOnce(OK).mockRejectedValueOnce(new Error('too busy'));
    vi.useFakeTimers();
    expect(await useSyncStore.getState().startSync()).toBeNull();
    expect(useSyncStore.getState()).toMatchObject({ _cursor: null, syncCount: 0, lastSyncError: 'too busy' });
  });
});

describe('restore check and auto sync', () => {
  it('switches auto sync on only when still signed in after the check', async () => {
    let answer: (v: api.SyncStateAnswer) => void = () => {};
    getSyncState.mockReturnValue(new Promise((r) => (answer = r)));
    syncData.mockResolvedValue(OK);
    const check = checkThenEnableAutoSync();
    // A second check does not start while one runs.
    await checkThenEnableAutoSync();
    expect(getSyncState).toHaveBeenCalledTimes(1);
    useAuthStore.setState({ status: 'unauthenticated' });
    answer({ syncState: null, stats: { totalEvents: 0 } });
    await check;
    expect(useSyncStore.getState().autoSyncEnabled).toBe(false);

    useAuthStore.setState({ status: 'authenticated' });
    getSyncState.mockResolvedValue({ syncState: { lastSyncAt: 'x', syncCount: 1 }, stats: { totalEvents: 9 } });
    await checkThenEnableAutoSync();
    expect(useSyncStore.getState().autoSyncEnabled).toBe(true);
    await vi.waitFor(() => expect(useSyncStore.getState().syncCount).toBe(1));
  });
});

describe('watchers', () => {
  it('uploads once on a close request while idle, and stops auto sync at sign-out', async () => {
    useAuthStore.setState({ status: 'unknown' });
    const handlers: Record<string, (e: { payload: unknown }) => void> = {};
    (window as unknown as { __DAYWEAVER__: { listen: unknown } }).__DAYWEAVER__.listen = async (
      event: string,
      handler: (e: { payload: unknown }) => void,
    ) => {
      handlers[event] = handler;
      return () => {};
    };
    installSyncWatchers();
    await vi.waitFor(() => expect(handlers.window_close_requested).toBeDefined());
    syncData.mockResolvedValue(OK);

    useSyncStore.setState({ autoSyncEnabled: false });
    handlers.window_close_requested({ payload: null });
    useSyncStore.setState({ autoSyncEnabled: true, isSyncing: true });
    handlers.window_close_requested({ payload: null });
    expect(shell.calls).toEqual([]);

    useAuthStore.setState({ status: 'authenticated' });
    useSyncStore.setState({ isSyncing: false });
    handlers.window_close_requested({ payload: null });
    await vi.waitFor(() => expect(syncData).toHaveBeenCalledTimes(1));

    useAuthStore.setState({ status: 'unauthenticated' });
    expect(useSyncStore.getState().autoSyncEnabled).toBe(false);
  });
});
