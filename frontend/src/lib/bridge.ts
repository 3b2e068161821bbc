// The page's only road to the native side.
//
// Inside the application the shell injects `window.__DAYWEAVER__`, which posts
// {id, cmd, args} to the WebKit message handler and settles the promise when
// the native side answers. In the end-to-end tests the page runs in a plain
// browser against the test host: the test runner defines
// `window.__DAYWEAVER_TEST_HOST__` with the host's endpoint and per-run token
// before any script loads, and the same calls travel as HTTP POSTs. Nothing of
// the test transport is reachable without that runner-provided object.

export type EventHandler<T> = (event: { event: string; id: number; payload: T }) => void;
export type Unlisten = () => void | Promise<void>;

interface Transport {
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: EventHandler<T>): Promise<Unlisten>;
  convertFileSrc(path: string): string;
}

interface TestHostConfig {
  endpoint: string;
  token: string;
  // The web service the browser tests started for this run.
  apiBaseUrl?: string;
}

declare global {
  interface Window {
    __DAYWEAVER__?: Transport;
    __DAYWEAVER_TEST_HOST__?: TestHostConfig;
    __dwTestEmit?: (event: string, payload: unknown) => void;
  }
}

let testTransport: Transport | null = null;

export const TEST_EVENT_POLL_MS = 300;

function httpTransport(config: TestHostConfig): Transport {
  const listeners = new Map<number, { event: string; handler: EventHandler<unknown> }>();
  let nextId = 1;
  let polling: number | null = null;
  const emit = (event: string, payload: unknown) => {
    listeners.forEach((l, id) => {
      if (l.event === event) l.handler({ event, id, payload });
    });
  };
  // The runner can deliver an event itself; events the host's native side
  // emits are fetched while anything listens.
  window.__dwTestEmit = emit;
  const poll = async () => {
    try {
      const res = await fetch(new URL('test/events', config.endpoint), {
        headers: { Authorization: `Bearer ${config.token}` },
      });
      if (!res.ok) return;
      const events = (await res.json()) as { event: string; payload: unknown }[];
      for (const e of events) emit(e.event, e.payload);
    } catch {
      // the host went away; the next tick tries again
    }
  };
  const syncPolling = () => {
    if (listeners.size > 0 && polling === null) polling = window.setInterval(() => void poll(), TEST_EVENT_POLL_MS);
    if (listeners.size === 0 && polling !== null) {
      window.clearInterval(polling);
      polling = null;
    }
  };
  return {
    async invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
      let response: Response;
      try {
        response = await fetch(config.endpoint, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${config.token}` },
          body: JSON.stringify({ cmd, args }),
        });
      } catch (e) {
        throw String(e);
      }
      const body = (await response.json().catch(() => null)) as { ok?: boolean; result?: unknown; error?: unknown } | null;
      if (!body || typeof body.ok !== 'boolean') throw `bad answer from test host (HTTP ${response.status})`;
      if (!body.ok) throw body.error;
      return body.result as T;
    },
    async listen<T>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
      const id = nextId++;
      listeners.set(id, { event, handler: handler as EventHandler<unknown> });
      syncPolling();
      return () => {
        listeners.delete(id);
        syncPolling();
      };
    },
    convertFileSrc(path: string): string {
      return `${new URL(config.endpoint).origin}/asset/${encodeURIComponent(path)}`;
    },
  };
}

function transport(): Transport | null {
  if (typeof window === 'undefined') return null;
  if (window.__DAYWEAVER__) return window.__DAYWEAVER__;
  if (window.__DAYWEAVER_TEST_HOST__) {
    testTransport ??= httpTransport(window.__DAYWEAVER_TEST_HOST__);
    return testTransport;
  }
  return null;
}

/** True when a native side answers this page (the application, or the test host). */
export function isInDesktopShell(): boolean {
  return transport() !== null;
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const t = transport();
  if (!t) return Promise.reject('desktop shell not available');
  return t.invoke<T>(cmd, args ?? {});
}

export async function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const t = transport();
  if (!t) return () => {};
  return t.listen<T>(event, (e) => handler(e.payload));
}

export function convertFileSrc(path: string): string {
  const t = transport();
  if (!t) throw new Error('desktop shell not available');
  return t.convertFileSrc(path);
}

// ---- shell modules -------------------------------------------------------

export function openUrl(url: string): Promise<void> {
  return invoke<void>('plugin:shell|open', { path: url });
}

export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}

export function isPermissionGranted(): Promise<boolean> {
  return invoke<boolean>('plugin:notification|is_permission_granted');
}

export function requestPermission(): Promise<string> {
  return invoke<string>('plugin:notification|request_permission');
}

export function relaunch(): Promise<void> {
  return invoke<void>('plugin:process|restart');
}

export interface UpdateInfo {
  available: boolean;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
  /** Why this copy cannot install the release (null: it can). */
  cannotInstall?: 'not_installed' | 'no_release_key' | null;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** Asks the update module for a newer release; null when there is none. */
export async function checkUpdate(): Promise<UpdateInfo | null> {
  const found = await invoke<UpdateInfo | null>('plugin:updater|check');
  return found ?? null;
}

/** Downloads, verifies and installs the release found by checkUpdate. */
export async function downloadAndInstall(update: UpdateInfo, onEvent: (e: DownloadEvent) => void): Promise<void> {
  const unlisten = await listen<DownloadEvent>('updater://download', onEvent);
  try {
    await invoke<void>('plugin:updater|download_and_install', { version: update.version });
  } finally {
    await unlisten();
  }
}
