// The upload cursor kept in the local database, so that a restart goes on
// from the last successful upload instead of sending the whole history again.
// It belongs to one account: another account's cursor is cleared on reading,
// and a restore clears it, so both are followed by a full upload.
import { invoke, isInDesktopShell } from '@/lib/bridge';
import type { User } from '@/lib/api';
import { syncLog } from './log';

export const SYNC_CURSOR_KEY = 'sync_upload_cursor';

interface StoredCursor {
  account: string;
  cursor: string;
}

/** The account a cursor belongs to: the service's id of the user, else the e-mail. */
export function accountOf(user: User | null | undefined): string | null {
  if (!user) return null;
  if (typeof user.id === 'string' && user.id !== '') return user.id;
  if (typeof user.id === 'number') return String(user.id);
  return typeof user.email === 'string' && user.email !== '' ? user.email : null;
}

function parse(text: unknown): StoredCursor | null {
  if (typeof text !== 'string' || text === '') return null;
  try {
    const v = JSON.parse(text) as Partial<StoredCursor> | null;
    return v && typeof v.account === 'string' && typeof v.cursor === 'string' && v.cursor !== ''
      ? { account: v.account, cursor: v.cursor }
      : null;
  } catch {
    return null;
  }
}

/** Clears the stored cursor; a failure is logged and otherwise ignored. */
export async function clearStoredCursor(): Promise<void> {
  if (!isInDesktopShell()) return;
  try {
    await invoke('set_kv_setting', { key: SYNC_CURSOR_KEY, value: '' });
  } catch (e) {
    syncLog('warn', 'Could not clear the upload cursor:', e);
  }
}

/**
 * The stored cursor of the account, or null. A cursor of another account is
 * cleared. A failed read gives null: the upload is then a full one, which
 * loses nothing.
 */
export async function loadStoredCursor(account: string | null): Promise<string | null> {
  if (!isInDesktopShell()) return null;
  let stored: StoredCursor | null;
  try {
    stored = parse(await invoke('get_kv_setting', { key: SYNC_CURSOR_KEY }));
  } catch (e) {
    syncLog('warn', 'Could not read the upload cursor:', e);
    return null;
  }
  if (!stored) return null;
  if (account !== null && stored.account === account) return stored.cursor;
  await clearStoredCursor();
  return null;
}

/** Keeps the cursor for the account; a failure is logged (the next start then uploads in full). */
export async function saveStoredCursor(account: string | null, cursor: string): Promise<void> {
  if (!isInDesktopShell() || account === null) return;
  try {
    await invoke('set_kv_setting', { key: SYNC_CURSOR_KEY, value: JSON.stringify({ account, cursor }) });
  } catch (e) {
    syncLog('warn', 'Could not keep the upload cursor:', e);
  }
}
