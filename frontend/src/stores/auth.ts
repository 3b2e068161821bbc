// The session store: who is signed in to the web service. It restores the
// session at start from the stored token and a same-day cache of the user
// record, validates it with the service, signs in, registers and signs out,
// and keeps the tray's user line in step.
import { create } from 'zustand';
import {
  clearAuthToken,
  getCurrentUser,
  isSessionRejected,
  loadAuthToken,
  loginWithEmail,
  registerWithEmail,
  setAuthToken,
  updateUserProfile,
  USER_CACHE_KEY,
  type User,
} from '@/lib/api';
import { invoke } from '@/lib/bridge';

export type AuthStatus = 'unknown' | 'checking' | 'authenticated' | 'unauthenticated';
export type { User } from '@/lib/api';

export const DEVICE_ID_KEY = 'dayweaver-device-id';

// ---- user cache --------------------------------------------------------------

export interface UserCache {
  user: User;
  syncState: unknown;
  fetchedDate: string;
}

/** Today's date in UTC, "yyyy-mm-dd". */
export function utcToday(): string {
  return new Date().toISOString().slice(0, 10);
}

/** The cache entry whatever its date, or null when there is none or it does not parse. */
export function readAnyUserCache(): UserCache | null {
  const text = localStorage.getItem(USER_CACHE_KEY);
  if (!text) return null;
  try {
    const entry = JSON.parse(text) as UserCache | null;
    if (!entry || typeof entry !== 'object' || !entry.user || typeof entry.user !== 'object') return null;
    return entry;
  } catch {
    return null;
  }
}

/** The cache entry when it was fetched today (UTC), else null. */
export function readUserCache(): UserCache | null {
  const entry = readAnyUserCache();
  return entry && entry.fetchedDate === utcToday() ? entry : null;
}

export function writeUserCache(user: User, syncState: unknown): void {
  const entry: UserCache = { user, syncState: syncState ?? null, fetchedDate: utcToday() };
  localStorage.setItem(USER_CACHE_KEY, JSON.stringify(entry));
}

export function clearUserCache(): void {
  localStorage.removeItem(USER_CACHE_KEY);
}

// ---- device identity ---------------------------------------------------------

function uuidV4(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID().toLowerCase();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

/** This installation's id for uploads; made once and never changed. */
export function getDeviceId(): string {
  const stored = localStorage.getItem(DEVICE_ID_KEY);
  if (stored) return stored;
  const id = `desktop-${uuidV4()}`;
  localStorage.setItem(DEVICE_ID_KEY, id);
  return id;
}

export function getPlatformName(platform: string | undefined = globalThis.navigator?.platform): string {
  const p = (platform ?? '').toLowerCase();
  if (p.includes('mac')) return 'macos';
  if (p.includes('win')) return 'windows';
  if (p.includes('linux')) return 'linux';
  return 'unknown';
}

// ---- tray and profile --------------------------------------------------------

/** The longest name the tray's user line takes, in characters. */
const TRAY_NAME_MAX = 256;

export function updateTrayUser(user: User | null | undefined): void {
  const call = user
    ? invoke('update_tray_user', { name: Array.from(user.name || user.email || '用户').slice(0, TRAY_NAME_MAX).join('') })
    : invoke('clear_tray_user');
  call.catch((e) => console.error('更新托盘用户信息失败:', e));
}

export function pushUserProfile(): void {
  invoke<string | null>('get_kv_setting', { key: 'user_profile' })
    .then((text) => {
      if (typeof text !== 'string' || text === '') return;
      return updateUserProfile(JSON.parse(text));
    })
    .catch(() => {});
}

// ---- store -------------------------------------------------------------------

interface AuthState {
  status: AuthStatus;
  user: User | null;
  token: string | null;
  syncState: unknown;
  initialize: () => Promise<void>;
  login: (email: string, password: string) => Promise<void>;
  register: (email: string, password: string, name: string, verificationCode: string) => Promise<void>;
  setAuthenticated: (user: User, token?: string) => void;
  clearAuth: () => void;
  updateSyncState: (syncState: unknown) => void;
  updateUser: (fields: Partial<User>) => void;
}

export const useAuthStore = create<AuthState>()((set, get) => {
  const startSession = (user: User, syncState: unknown) => {
    set({ status: 'authenticated', user, syncState });
    updateTrayUser(user);
    pushUserProfile();
  };

  const signOutLocally = () => {
    void clearAuthToken();
    clearUserCache();
    set({ status: 'unauthenticated', user: null, token: null, syncState: null });
    updateTrayUser(null);
  };

  const afterSignIn = async (answer: { token: string; user: User }) => {
    await setAuthToken(answer.token);
    writeUserCache(answer.user, null);
    set({ status: 'authenticated', user: answer.user, token: answer.token });
    updateTrayUser(answer.user);
    pushUserProfile();
  };

  return {
    status: 'unknown',
    user: null,
    token: null,
    syncState: null,

    initialize: async () => {
      if (get().status === 'checking') return;
      set({ status: 'checking' });
      const token = await loadAuthToken();
      if (!token) {
        set({ status: 'unauthenticated', user: null, token: null });
        return;
      }
      set({ token });
      // An answer about this session matters only while this session lasts.
      const stillThisSession = () => get().status === 'authenticated' && get().token === token;

      const cached = readUserCache();
      if (cached) {
        startSession(cached.user, cached.syncState);
        getCurrentUser()
          .then((answer) => {
            if (!stillThisSession()) return;
            writeUserCache(answer.user, answer.syncState);
            set({ user: answer.user, syncState: answer.syncState });
          })
          .catch((e) => {
            // Only the service's refusal ends the session; a start without
            // network keeps it.
            if (stillThisSession() && isSessionRejected(e)) signOutLocally();
          });
        return;
      }

      try {
        const answer = await getCurrentUser();
        if (get().token !== token) return;
        writeUserCache(answer.user, answer.syncState);
        startSession(answer.user, answer.syncState);
      } catch (e) {
        if (get().token !== token) return;
        if (isSessionRejected(e)) {
          signOutLocally();
          return;
        }
        const stale = readAnyUserCache();
        if (stale) {
          startSession(stale.user, stale.syncState);
        } else {
          set({ status: 'unauthenticated', user: null });
        }
      }
    },

    login: async (email, password) => {
      await afterSignIn(await loginWithEmail({ email, password }));
    },

    register: async (email, password, name, verificationCode) => {
      await afterSignIn(await registerWithEmail({ email, password, name, verificationCode }));
    },

    setAuthenticated: (user, token) => {
      if (token) void setAuthToken(token);
      set({ status: 'authenticated', user, token: token ?? null });
      updateTrayUser(user);
    },

    clearAuth: signOutLocally,

    updateSyncState: (syncState) => set({ syncState }),

    updateUser: (fields) => {
      const current = get().user;
      if (!current) return;
      const user = { ...current, ...fields };
      set({ user });
      writeUserCache(user, get().syncState);
    },
  };
});
