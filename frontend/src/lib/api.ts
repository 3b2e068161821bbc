// The one road to the product's web service: the base address, the request
// function with its header, body and error rules, the session token it sends,
// and one thin wrapper per endpoint.
import { API_BASE_URL } from './config';
import { invoke, isInDesktopShell } from './bridge';

/** The service's record of the signed-in account, kept exactly as received. */
export interface User {
  name?: string;
  email?: string;
  image?: string | null;
  [field: string]: unknown;
}

export interface AuthAnswer {
  token: string;
  user: User;
}

export interface CurrentUserAnswer {
  user: User;
  syncState: unknown;
}

/** A failure answered by the service; `status` tells a refusal from other failures. */
export class ApiError extends Error {
  readonly status: number;
  readonly body: unknown;
  constructor(message: string, status: number, body: unknown) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.body = body;
  }
}

// ---- session token -----------------------------------------------------------
//
// The token lives in the desktop's credential store and, for this page's
// lifetime, in memory; never in the page's storage, where any script of the
// page could read it back after a restart.

export const LEGACY_TOKEN_KEY = 'dayweaver-auth-token';
export const USER_CACHE_KEY = 'dayweaver-user-cache';
const TOKEN_CREDENTIAL = { key: 'session_token' };

let sessionToken: string | null = null;

function storageOrNull(kind: 'localStorage' | 'sessionStorage'): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window[kind];
  } catch {
    return null;
  }
}

async function storeTokenCredential(token: string): Promise<void> {
  if (!isInDesktopShell()) return;
  try {
    await invoke('set_credential', { ...TOKEN_CREDENTIAL, value: token });
  } catch (e) {
    console.error('保存登录凭据失败:', e);
  }
}

/** The token that apiFetch sends, or null. */
export function getAuthToken(): string | null {
  return sessionToken;
}

/**
 * Reads the stored token into memory: the credential store's entry, or a
 * token an older version left in the page's storage, which moves to the
 * credential store and leaves the storage.
 */
export async function loadAuthToken(): Promise<string | null> {
  let stored: string | null = null;
  if (isInDesktopShell()) {
    try {
      stored = await invoke<string | null>('get_credential', TOKEN_CREDENTIAL);
    } catch (e) {
      console.error('读取登录凭据失败:', e);
    }
  }
  const legacy = storageOrNull('localStorage')?.getItem(LEGACY_TOKEN_KEY) ?? storageOrNull('sessionStorage')?.getItem(LEGACY_TOKEN_KEY) ?? null;
  if (legacy !== null) {
    storageOrNull('localStorage')?.removeItem(LEGACY_TOKEN_KEY);
    storageOrNull('sessionStorage')?.removeItem(LEGACY_TOKEN_KEY);
    if (!stored && legacy) {
      stored = legacy;
      await storeTokenCredential(legacy);
    }
  }
  sessionToken = stored || null;
  return sessionToken;
}

/** Keeps the token for the following requests and in the credential store. */
export async function setAuthToken(token: string): Promise<void> {
  sessionToken = token;
  await storeTokenCredential(token);
}

/** Forgets the token (memory and credential store) and the cached user record. */
export async function clearAuthToken(): Promise<void> {
  sessionToken = null;
  storageOrNull('localStorage')?.removeItem(USER_CACHE_KEY);
  storageOrNull('localStorage')?.removeItem(LEGACY_TOKEN_KEY);
  storageOrNull('sessionStorage')?.removeItem(LEGACY_TOKEN_KEY);
  if (!isInDesktopShell()) return;
  try {
    await invoke('delete_credential', TOKEN_CREDENTIAL);
  } catch (e) {
    console.error('删除登录凭据失败:', e);
  }
}

// ---- requests ----------------------------------------------------------------

/** An absolute address: "http…" as given, anything else resolved against the base. */
export function buildApiUrl(path: string): string {
  if (path.startsWith('http')) return path;
  return new URL(path, API_BASE_URL).toString();
}

function isServiceAddress(url: string): boolean {
  try {
    return new URL(url).origin === new URL(API_BASE_URL).origin;
  } catch {
    return false;
  }
}

function failureMessage(body: unknown, statusText: string): string {
  if (body !== null && typeof body === 'object' && !Array.isArray(body)) {
    const { error, message } = body as { error?: unknown; message?: unknown };
    if (typeof error === 'string' && error !== '') return error;
    if (typeof message === 'string' && message !== '') return message;
  }
  return statusText;
}

/**
 * Sends one request to the web service and answers its parsed body. A status
 * outside 200-299 fails with an ApiError carrying the service's words; a
 * network failure fails with the web view's own error.
 */
export function apiFetch<T = unknown>(path: string, options: RequestInit = {}): Promise<T> {
  return request<T>(path, options, false);
}

/**
 * As apiFetch, but a successful answer is handed back as the text it arrived
 * in, unread: for a large body that the native side reads itself.
 */
export function apiFetchText(path: string, options: RequestInit = {}): Promise<string> {
  return request<string>(path, options, true);
}

async function request<T>(path: string, options: RequestInit, asText: boolean): Promise<T> {
  const headers = new Headers(options.headers);
  const body = options.body;
  if (body !== undefined && body !== null && !(body instanceof FormData) && !headers.has('Content-Type')) {
    headers.set('Content-Type', 'application/json');
  }
  const url = buildApiUrl(path);
  const token = getAuthToken();
  // The token is for the service alone: an absolute address elsewhere never sees it.
  if (token && !headers.has('Authorization') && isServiceAddress(url)) {
    headers.set('Authorization', `Bearer ${token}`);
  }
  const response = await fetch(url, { ...options, headers });
  const contentType = response.headers.get('content-type') ?? '';
  const ok = response.status >= 200 && response.status <= 299;
  const data: unknown =
    contentType.includes('application/json') && !(asText && ok) ? await response.json() : await response.text();
  if (!ok) {
    throw new ApiError(failureMessage(data, response.statusText), response.status, data);
  }
  return data as T;
}

/** True for a failure in which the service refused the session itself. */
export function isSessionRejected(error: unknown): boolean {
  return error instanceof ApiError && (error.status === 401 || error.status === 403);
}

// ---- endpoints ---------------------------------------------------------------

const postJson = (body: unknown): RequestInit => ({ method: 'POST', body: JSON.stringify(body) });

export function loginWithEmail(body: { email: string; password: string }): Promise<AuthAnswer> {
  return apiFetch<AuthAnswer>('/api/desktop/auth/login', postJson(body));
}

export function registerWithEmail(body: {
  email: string;
  password: string;
  name: string;
  verificationCode: string;
}): Promise<AuthAnswer> {
  return apiFetch<AuthAnswer>('/api/desktop/auth/register', postJson(body));
}

export function sendVerificationCode(body: { email: string; type: 'register' | 'reset' }): Promise<unknown> {
  return apiFetch('/api/verification/send', postJson(body));
}

export function verifyCode(body: { email: string; code: string; type: 'reset' }): Promise<unknown> {
  return apiFetch('/api/verification/verify', postJson(body));
}

export function resetPassword(body: { email: string; newPassword: string }): Promise<unknown> {
  return apiFetch('/api/auth/reset-password', postJson(body));
}

export function getCurrentUser(): Promise<CurrentUserAnswer> {
  return apiFetch<CurrentUserAnswer>('/api/desktop/auth/me');
}

/** Posts the upload document: an object, or its JSON text as already written. */
export function syncData<T = unknown>(payload: unknown): Promise<T> {
  if (typeof payload === 'string') return apiFetch<T>('/api/sync', { method: 'POST', body: payload });
  return apiFetch<T>('/api/sync', postJson(payload));
}

export interface SyncStateAnswer {
  syncState: { lastSyncAt: string | null; syncCount: number } | null;
  stats: { totalEvents: number };
}

export function getSyncState(): Promise<SyncStateAnswer> {
  return apiFetch<SyncStateAnswer>('/api/sync');
}

export interface DownloadSummary {
  totalRecords: number;
  estimatedPages: number;
}

export function getDownloadSummary(): Promise<DownloadSummary> {
  return apiFetch<DownloadSummary>('/api/sync/download/summary');
}

export function downloadPage<T = unknown>(page: number, pageSize = 5000): Promise<T> {
  const query = new URLSearchParams({ page: String(page), pageSize: String(pageSize) });
  return apiFetch<T>(`/api/sync/download?${query}`);
}

/** One restore page as the service's text, for `import_restore_page`. */
export function downloadPageText(page: number, pageSize = 5000): Promise<string> {
  const query = new URLSearchParams({ page: String(page), pageSize: String(pageSize) });
  return apiFetchText(`/api/sync/download?${query}`);
}

export function getDevices(): Promise<unknown> {
  return apiFetch('/api/sync/devices');
}

export function getRemoteData(type: string, deviceId: string, extra: Record<string, string> = {}): Promise<unknown> {
  const query = new URLSearchParams({ type, deviceId, ...extra });
  return apiFetch(`/api/sync/data?${query}`);
}

export async function updateUserProfile(profile: unknown): Promise<void> {
  await apiFetch('/api/user/preferences', { method: 'PATCH', body: JSON.stringify(profile) });
}

export function uploadAvatar(file: Blob, fileName = 'avatar.jpg'): Promise<{ image: string }> {
  const form = new FormData();
  form.append('file', file, fileName);
  return apiFetch<{ image: string }>('/api/user/avatar', { method: 'POST', body: form });
}

export function removeAvatar(): Promise<unknown> {
  return apiFetch('/api/user/avatar', { method: 'DELETE' });
}

export interface InsightRequest {
  week: string;
  totalFocusHours: number;
  totalActiveHours: number;
  topCategories: { name: string; hours: number }[];
}

export function fetchAiInsight(body: InsightRequest): Promise<{ insight: string }> {
  return apiFetch<{ insight: string }>('/api/ai-insight', postJson(body));
}
