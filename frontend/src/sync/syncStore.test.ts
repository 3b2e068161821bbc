import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '@/test/fakeShell';
import { useAuthStore } from '@/stores/auth';
import * as api from '@/lib/api';
import { buildSyncPayload, cursorAt, feedCursors } from './payload';
import { checkThenEnableAutoSync, installSyncWatchers, useSyncStore } from './syncStore';

vi.mock('@/lib/api', async (original) => ({
  ...(await original<typeof import('@/lib/api')>()),
  syncData: vi.fn(),
  getSyncState: vi.fn(),
  getDownloadSummary: vi.fn(),
  downloadPage: vi.fn(),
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
    ...overrides,
  };
}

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
    _retryCount: 0, _cursor: null, _checking: false,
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
    expect(shell.calls.map((c) => c.cmd)).toEqual(Object.keys(feeds()));
    for (const c of shell.calls.filter((c) => c.cmd.endsWith('_since'))) expect(c.args).toEqual({ since: null });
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
    expect(syncData.mock.calls[1][0]).toMatchObject({ lastSyncAt: OK.syncedAt });
    expect(useSyncStore.getState().syncCount).toBe(2);
  });

  it.each([
    ['an answer without syncedAt', { stats: OK.stats }, 'The service answered the upload without syncedAt or counts'],
    ['an answer without counts', { syncedAt: OK.syncedAt }, 'The service answered the upload without syncedAt or counts'],
  ])('treats %s as a failure and keeps the cursor', async (_name, answer, message) => {
    useSyncStore.setState({ lastSyncAt: 'before', _cursor: 'cursor', syncCount: 3 });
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
