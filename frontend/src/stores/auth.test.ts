import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '@/test/fakeShell';
import { clearAuthToken, getAuthToken, USER_CACHE_KEY } from '@/lib/api';
import {
  DEVICE_ID_KEY,
  getDeviceId,
  getPlatformName,
  readAnyUserCache,
  readUserCache,
  updateTrayUser,
  useAuthStore,
  writeUserCache,
} from './auth';

const NOW = new Date('2025-03-10T23:30:00Z');
const ADA = { id: 'u1', name: 'Ada', email: 'ada@example.org', image: null };

type Route = (init: RequestInit) => Response | Promise<Response>;
const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } });

let credentials: Map<string, string>;
let shell: ReturnType<typeof installFakeShell>;
let routes: Record<string, Route>;
let requests: { path: string; init: RequestInit }[];
let profile: string | null;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  localStorage.clear();
  credentials = new Map();
  profile = null;
  shell = installFakeShell({
    get_credential: (a) => credentials.get(String(a.key)) ?? null,
    set_credential: (a) => void credentials.set(String(a.key), String(a.value)),
    delete_credential: (a) => void credentials.delete(String(a.key)),
    update_tray_user: () => null,
    clear_tray_user: () => null,
    get_kv_setting: () => profile,
  });
  await clearAuthToken();
  credentials.clear();
  shell.calls.length = 0;
  routes = {};
  requests = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      const path = new URL(url).pathname;
      requests.push({ path, init });
      const route = routes[`${init.method ?? 'GET'} ${path}`];
      if (!route) throw new TypeError('Failed to fetch');
      return route(init);
    }),
  );
  useAuthStore.setState({ status: 'unknown', user: null, token: null, syncState: null });
});

afterEach(() => {
  shell.remove();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const settle = () => new Promise((r) => setTimeout(r, 0));
const tray = () => shell.calls.filter((c) => c.cmd.endsWith('tray_user')).map((c) => [c.cmd, c.args.name]);

function statusesDuring(run: () => Promise<void>) {
  const seen: string[] = [];
  const stop = useAuthStore.subscribe((s, prev) => {
    if (s.status !== prev.status) seen.push(s.status);
  });
  return run().then(() => {
    stop();
    return seen;
  });
}

describe('user cache', () => {
  it.each([
    ['fetched today (UTC)', JSON.stringify({ user: ADA, syncState: null, fetchedDate: '2025-03-10' }), true, true],
    ['fetched yesterday', JSON.stringify({ user: ADA, syncState: null, fetchedDate: '2025-03-09' }), false, true],
    ['not JSON', '{user', false, false],
    ['missing', null, false, false],
  ])('an entry %s', (_what, text, valid, readable) => {
    if (text !== null) localStorage.setItem(USER_CACHE_KEY, text);
    expect(readUserCache() !== null).toBe(valid);
    expect(readAnyUserCache() !== null).toBe(readable);
  });

  it('dates an entry by the UTC day, not the local one', () => {
    writeUserCache(ADA, { syncCount: 1 });
    expect(JSON.parse(localStorage.getItem(USER_CACHE_KEY)!)).toEqual({ user: ADA, syncState: { syncCount: 1 }, fetchedDate: '2025-03-10' });
  });
});

describe('initialize', () => {
  it('without a token ends unauthenticated without a request', async () => {
    const seen = await statusesDuring(() => useAuthStore.getState().initialize());
    expect(seen).toEqual(['checking', 'unauthenticated']);
    expect(requests).toHaveLength(0);
  });

  it('with a same-day cache is authenticated before the service answers; a refusal then signs out', async () => {
    credentials.set('session_token', 'tok');
    writeUserCache(ADA, null);
    let answer!: (r: Response) => void;
    routes['GET /api/desktop/auth/me'] = () => new Promise((r) => (answer = r));
    const seen = await statusesDuring(() => useAuthStore.getState().initialize());
    expect(seen).toEqual(['checking', 'authenticated']);
    expect(useAuthStore.getState().user).toEqual(ADA);
    answer(json(401, { error: 'expired' }));
    await settle();
    await settle();
    expect(useAuthStore.getState().status).toBe('unauthenticated');
    expect(credentials.has('session_token')).toBe(false);
    expect(localStorage.getItem(USER_CACHE_KEY)).toBeNull();
    expect(tray()).toEqual([['update_tray_user', 'Ada'], ['clear_tray_user', undefined]]);
  });

  it('with a stale cache waits for the service and refreshes the cache', async () => {
    credentials.set('session_token', 'tok');
    localStorage.setItem(USER_CACHE_KEY, JSON.stringify({ user: { name: 'old' }, syncState: null, fetchedDate: '2025-03-09' }));
    routes['GET /api/desktop/auth/me'] = () => json(200, { user: ADA, syncState: { syncCount: 4 } });
    const seen = await statusesDuring(() => useAuthStore.getState().initialize());
    expect(seen).toEqual(['checking', 'authenticated']);
    expect(new Headers(requests[0].init.headers).get('Authorization')).toBe('Bearer tok');
    expect(useAuthStore.getState()).toMatchObject({ user: ADA, syncState: { syncCount: 4 }, token: 'tok' });
    expect(readUserCache()).toEqual({ user: ADA, syncState: { syncCount: 4 }, fetchedDate: '2025-03-10' });
  });

  it.each([
    ['offline', null],
    ['a server failure', 500],
  ])('%s keeps the session of a stale cache', async (_what, status) => {
    credentials.set('session_token', 'tok');
    localStorage.setItem(USER_CACHE_KEY, JSON.stringify({ user: ADA, syncState: null, fetchedDate: '2025-03-01' }));
    if (status) routes['GET /api/desktop/auth/me'] = () => json(status, { error: 'down' });
    await useAuthStore.getState().initialize();
    expect(useAuthStore.getState()).toMatchObject({ status: 'authenticated', user: ADA, token: 'tok' });
    expect(credentials.get('session_token')).toBe('tok');
  });

  it('offline without any cached user shows the sign-in page but keeps the token', async () => {
    credentials.set('session_token', 'tok');
    await useAuthStore.getState().initialize();
    expect(useAuthStore.getState().status).toBe('unauthenticated');
    expect(credentials.get('session_token')).toBe('tok');
  });

  it('a same-day session survives a background check that fails offline', async () => {
    credentials.set('session_token', 'tok');
    writeUserCache(ADA, null);
    await useAuthStore.getState().initialize();
    await settle();
    expect(useAuthStore.getState().status).toBe('authenticated');
    expect(credentials.get('session_token')).toBe('tok');
  });
});

describe('login, register and sign-out', () => {
  it('login stores the token and a cache with a null syncState, names the tray and sends the profile', async () => {
    profile = '{"role":"developer","country":"NZ","purpose":"focus"}';
    routes['POST /api/desktop/auth/login'] = () => json(200, { token: 'new', user: ADA });
    routes['PATCH /api/user/preferences'] = () => json(200, { success: true });
    useAuthStore.setState({ syncState: { syncCount: 2 } });
    await useAuthStore.getState().login('ada@example.org', 'pw-12345');
    await settle();
    expect(JSON.parse(String(requests[0].init.body))).toEqual({ email: 'ada@example.org', password: 'pw-12345' });
    expect(useAuthStore.getState()).toMatchObject({ status: 'authenticated', user: ADA, token: 'new', syncState: { syncCount: 2 } });
    expect(credentials.get('session_token')).toBe('new');
    expect(getAuthToken()).toBe('new');
    expect(readUserCache()).toEqual({ user: ADA, syncState: null, fetchedDate: '2025-03-10' });
    expect(tray()).toEqual([['update_tray_user', 'Ada']]);
    const patch = requests.find((r) => r.path === '/api/user/preferences');
    expect(JSON.parse(String(patch?.init.body))).toEqual({ role: 'developer', country: 'NZ', purpose: 'focus' });

    useAuthStore.getState().updateSyncState({ syncCount: 9 });
    expect(readUserCache()?.syncState).toBeNull();
  });

  it('a failed login changes nothing and passes the service words on', async () => {
    routes['POST /api/desktop/auth/login'] = () => json(401, { error: 'Wrong e-mail address or password' });
    await expect(useAuthStore.getState().login('a@b.c', 'x')).rejects.toThrow('Wrong e-mail address or password');
    expect(useAuthStore.getState()).toMatchObject({ status: 'unknown', user: null, token: null });
    expect(credentials.size).toBe(0);
    expect(localStorage.getItem(USER_CACHE_KEY)).toBeNull();
  });

  it('register sends the code and opens the session; no stored profile sends no preferences', async () => {
    routes['POST /api/desktop/auth/register'] = () => json(200, { token: 'r', user: ADA });
    await useAuthStore.getState().register('ada@example.org', 'pw-12345', 'Ada', '123456');
    await settle();
    expect(JSON.parse(String(requests[0].init.body))).toEqual({
      email: 'ada@example.org',
      password: 'pw-12345',
      name: 'Ada',
      verificationCode: '123456',
    });
    expect(useAuthStore.getState().status).toBe('authenticated');
    expect(requests.map((r) => r.path)).toEqual(['/api/desktop/auth/register']);
  });

  it('clearAuth removes the token and the cache, clears the tray and keeps the device id', async () => {
    routes['POST /api/desktop/auth/login'] = () => json(200, { token: 'new', user: ADA });
    const device = getDeviceId();
    await useAuthStore.getState().login('ada@example.org', 'pw-12345');
    useAuthStore.getState().clearAuth();
    await settle();
    expect(useAuthStore.getState()).toMatchObject({ status: 'unauthenticated', user: null, token: null, syncState: null });
    expect(credentials.has('session_token')).toBe(false);
    expect(localStorage.getItem(USER_CACHE_KEY)).toBeNull();
    expect(tray().at(-1)).toEqual(['clear_tray_user', undefined]);
    expect(getDeviceId()).toBe(device);
  });

  it('updateUser merges into the signed-in user and the cache, and does nothing when signed out', () => {
    useAuthStore.getState().updateUser({ image: 'x' });
    expect(useAuthStore.getState().user).toBeNull();
    useAuthStore.setState({ status: 'authenticated', user: ADA, syncState: { syncCount: 3 } });
    useAuthStore.getState().updateUser({ image: 'http://s/a.jpg' });
    expect(useAuthStore.getState().user).toEqual({ ...ADA, image: 'http://s/a.jpg' });
    expect(readUserCache()).toEqual({ user: { ...ADA, image: 'http://s/a.jpg' }, syncState: { syncCount: 3 }, fetchedDate: '2025-03-10' });
  });
});

describe('device and tray identity', () => {
  it('makes one device id and keeps it', () => {
    const id = getDeviceId();
    expect(id).toMatch(/^desktop-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(getDeviceId()).toBe(id);
    expect(localStorage.getItem(DEVICE_ID_KEY)).toBe(id);
  });

  it.each([
    ['MacIntel', 'macos'],
    ['Win32', 'windows'],
    ['Linux x86_64', 'linux'],
    ['', 'unknown'],
    [undefined, 'unknown'],
  ])('platform %s is %s', (platform, name) => {
    expect(getPlatformName(platform)).toBe(name);
  });

  it.each([
    [{ name: 'Ada', email: 'a@b.c' }, 'Ada'],
    [{ name: '', email: 'a@b.c' }, 'a@b.c'],
    [{}, '用户'],
  ])('the tray names %j as %s', async (user, name) => {
    updateTrayUser(user);
    await settle();
    expect(tray()).toEqual([['update_tray_user', name]]);
  });
});
