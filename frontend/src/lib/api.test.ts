import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '@/test/fakeShell';
import {
  apiFetch,
  ApiError,
  buildApiUrl,
  clearAuthToken,
  downloadPage,
  downloadPageText,
  getAuthToken,
  isSessionRejected,
  loadAuthToken,
  setAuthToken,
  USER_CACHE_KEY,
} from './api';
import { API_BASE_URL } from './config';

interface Sent {
  url: string;
  init: RequestInit;
}

function stubFetch(status = 200, body = '{}', headers: Record<string, string> = { 'content-type': 'application/json' }, statusText = 'OK') {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      sent.push({ url, init });
      return new Response(body, { status, statusText, headers });
    }),
  );
  return sent;
}

function credentialShell(initial: Record<string, string> = {}) {
  const store = new Map(Object.entries(initial));
  const shell = installFakeShell({
    get_credential: (a) => store.get(String(a.key)) ?? null,
    set_credential: (a) => void store.set(String(a.key), String(a.value)),
    delete_credential: (a) => void store.delete(String(a.key)),
  });
  return { store, shell };
}

let removeShell: (() => void) | null = null;

beforeEach(async () => {
  localStorage.clear();
  sessionStorage.clear();
  await clearAuthToken();
});

afterEach(() => {
  removeShell?.();
  removeShell = null;
  vi.unstubAllGlobals();
});

describe('apiFetch headers', () => {
  const form = () => {
    const f = new FormData();
    f.append('file', new Blob(['x']), 'avatar.jpg');
    return f;
  };
  const cases: { what: string; path: string; init: RequestInit; token: string | null; type: string | null; auth: string | null }[] = [
    { what: 'a GET without token', path: '/api/sync', init: {}, token: null, type: null, auth: null },
    { what: 'a JSON body', path: '/api/sync', init: { method: 'POST', body: '{}' }, token: 't1', type: 'application/json', auth: 'Bearer t1' },
    {
      what: "the caller's own content type",
      path: '/api/sync',
      init: { method: 'POST', body: 'x', headers: { 'Content-Type': 'text/plain' } },
      token: null,
      type: 'text/plain',
      auth: null,
    },
    { what: 'a multipart upload', path: '/api/user/avatar', init: { method: 'POST', body: form() }, token: 't1', type: null, auth: 'Bearer t1' },
    {
      what: "the caller's own authorisation",
      path: '/api/sync',
      init: { headers: { Authorization: 'Bearer mine' } },
      token: 't1',
      type: null,
      auth: 'Bearer mine',
    },
    { what: "an absolute address of the service", path: `${API_BASE_URL}/api/sync`, init: {}, token: 't1', type: null, auth: 'Bearer t1' },
    { what: 'an address of another origin', path: 'https://elsewhere.example/x', init: {}, token: 't1', type: null, auth: null },
  ];
  it.each(cases)('$what', async (c) => {
    const sent = stubFetch();
    if (c.token) await setAuthToken(c.token);
    await apiFetch(c.path, c.init);
    const headers = new Headers(sent[0].init.headers);
    expect(headers.get('Content-Type')).toBe(c.type);
    expect(headers.get('Authorization')).toBe(c.auth);
    expect(sent[0].init.method).toBe(c.init.method);
  });
});

describe('apiFetch answers', () => {
  const failures: { body: string; type: string; statusText: string; message: string }[] = [
    { body: '{"error":"E","message":"M"}', type: 'application/json', statusText: 'Bad Request', message: 'E' },
    { body: '{"message":"M"}', type: 'application/json', statusText: 'Bad Request', message: 'M' },
    { body: '{"error":"","message":"M"}', type: 'application/json', statusText: 'Bad Request', message: 'M' },
    { body: '{"other":1}', type: 'application/json', statusText: 'Bad Request', message: 'Bad Request' },
    { body: 'plain words', type: 'text/plain', statusText: 'Bad Request', message: 'Bad Request' },
    { body: 'plain words', type: 'text/plain', statusText: '', message: '' },
  ];
  it.each(failures)('fails with "$message" for $body', async (c) => {
    stubFetch(400, c.body, { 'content-type': c.type }, c.statusText);
    const failure = await apiFetch('/x').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect((failure as ApiError).message).toBe(c.message);
    expect((failure as ApiError).status).toBe(400);
  });

  it('parses JSON with a charset, returns other text unchanged', async () => {
    stubFetch(200, '{"a":1}', { 'content-type': 'application/json; charset=utf-8' });
    expect(await apiFetch('/x')).toEqual({ a: 1 });
    stubFetch(200, '{"a":1}', { 'content-type': 'text/plain' });
    expect(await apiFetch('/x')).toBe('{"a":1}');
  });

  it('fails with the parse error of a broken JSON body, whatever the status', async () => {
    stubFetch(500, '{"error":', { 'content-type': 'application/json' }, 'Server Error');
    await expect(apiFetch('/x')).rejects.toBeInstanceOf(SyntaxError);
  });

  it('tells a refused session from other failures', () => {
    expect([401, 403, 404, 500].map((s) => isSessionRejected(new ApiError('x', s, null)))).toEqual([true, true, false, false]);
    expect(isSessionRejected(new TypeError('Failed to fetch'))).toBe(false);
  });

  it('hands a restore page over as the text it arrived in, and a refusal as an error', async () => {
    const page = '{"events":[{"id":"e1"}],"hasMore":false}';
    stubFetch(200, page);
    await expect(downloadPageText(2)).resolves.toBe(page);
    stubFetch(401, '{"error":"Session expired"}', { 'content-type': 'application/json' }, 'Unauthorized');
    await expect(downloadPageText(2)).rejects.toMatchObject({ message: 'Session expired', status: 401 });
  });

  it('builds addresses and the download query', async () => {
    expect(buildApiUrl('https://elsewhere.example/a?b=1')).toBe('https://elsewhere.example/a?b=1');
    expect(buildApiUrl('/api/sync')).toBe(`${API_BASE_URL}/api/sync`);
    const sent = stubFetch();
    await downloadPage(3);
    expect(sent[0].url).toBe(`${API_BASE_URL}/api/sync/download?page=3&pageSize=5000`);
  });
});

describe('session token storage', () => {
  it('keeps the token in the credential store, never in the page storage', async () => {
    const { store, shell } = credentialShell();
    removeShell = shell.remove;
    await setAuthToken('tok');
    expect(store.get('session_token')).toBe('tok');
    expect(localStorage.length + sessionStorage.length).toBe(0);
    expect(getAuthToken()).toBe('tok');

    localStorage.setItem(USER_CACHE_KEY, '{}');
    await clearAuthToken();
    expect(store.has('session_token')).toBe(false);
    expect(localStorage.getItem(USER_CACHE_KEY)).toBeNull();
    expect(getAuthToken()).toBeNull();
  });

  it.each(['localStorage', 'sessionStorage'] as const)('moves a token an older version left in %s', async (kind) => {
    const { store, shell } = credentialShell();
    removeShell = shell.remove;
    window[kind].setItem('dayweaver-auth-token', 'old');
    expect(await loadAuthToken()).toBe('old');
    expect(store.get('session_token')).toBe('old');
    expect(window[kind].getItem('dayweaver-auth-token')).toBeNull();
  });

  it('reads the stored token at start', async () => {
    const { shell } = credentialShell({ session_token: 'kept' });
    removeShell = shell.remove;
    expect(await loadAuthToken()).toBe('kept');
    expect(getAuthToken()).toBe('kept');
  });
});
