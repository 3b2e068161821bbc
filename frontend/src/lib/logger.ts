// Front-end lines for the native log file. Logging never throws and never
// reports its own failures: a page without a native side just stays quiet.
import { invoke } from './bridge';

export type Meta = Record<string, unknown>;

export const RENDER_FAILURE_CODE = 'FRONTEND_RENDER_ERROR';

/** Turns any thrown value into something JSON can carry. */
export function serializeError(value: unknown): Meta {
  if (value instanceof Error) {
    return { name: value.name, message: value.message, stack: value.stack ?? null };
  }
  if (typeof value === 'string') return { message: value };
  if (value !== null && typeof value === 'object') {
    try {
      return JSON.parse(JSON.stringify(value)) as Meta;
    } catch {
      return { value: String(value) };
    }
  }
  return { value: String(value) };
}

export function logFrontend(scope: string, message: string, meta?: Meta): void {
  try {
    invoke('log_frontend', { scope, message, meta: meta ?? null }).catch(() => {});
  } catch {
    // nothing to report to
  }
}

export function logFrontendError(code: string, message: string, extra: Meta = {}): void {
  logFrontend('frontend.error', message, { errorCode: code, ...extra });
}

export function logLifecycle(message: string, meta: Meta): void {
  logFrontend('frontend.lifecycle', message, meta);
}

function orNull(v: unknown): unknown {
  return v === undefined || v === null || v === '' || v === 0 ? null : v;
}

export function installErrorLogging(): void {
  window.addEventListener('error', (e: ErrorEvent) => {
    logFrontendError('FRONTEND_UNHANDLED_ERROR', e.message || 'Unhandled window error', {
      filename: orNull(e.filename),
      lineno: orNull(e.lineno),
      colno: orNull(e.colno),
      ...serializeError(e.error),
    });
  });
  window.addEventListener('unhandledrejection', (e: PromiseRejectionEvent) => {
    logFrontendError('FRONTEND_UNHANDLED_REJECTION', 'Unhandled promise rejection', {
      reason: serializeError(e.reason),
    });
  });
}

function pageState(): Meta {
  return {
    visibilityState: document.visibilityState,
    hidden: document.hidden,
    online: navigator.onLine,
    url: window.location.pathname,
  };
}

export const HEARTBEAT_MS = 60_000;

export function installLifecycleLogging(): void {
  document.addEventListener('visibilitychange', () => {
    let hasFocus: boolean | null = null;
    try {
      hasFocus = document.hasFocus();
    } catch {
      hasFocus = null;
    }
    logLifecycle('document.visibilitychange', {
      visibilityState: document.visibilityState,
      hidden: document.hidden,
      hasFocus,
    });
  });
  window.addEventListener('focus', () => logLifecycle('window.focus', { visibilityState: document.visibilityState }));
  window.addEventListener('blur', () => logLifecycle('window.blur', { visibilityState: document.visibilityState }));
  window.addEventListener('pageshow', (e) => logLifecycle('window.pageshow', { persisted: e.persisted }));
  window.addEventListener('pagehide', (e) => logLifecycle('window.pagehide', { persisted: e.persisted }));
  window.addEventListener('beforeunload', () =>
    logLifecycle('window.beforeunload', { visibilityState: document.visibilityState }),
  );
  window.setInterval(() => logLifecycle('frontend.heartbeat', pageState()), HEARTBEAT_MS);
  logLifecycle('frontend.lifecycle_installed', pageState());
}
