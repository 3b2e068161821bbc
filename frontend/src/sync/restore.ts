// The initial restore: when the service holds events for the account but this
// session has never uploaded, the account's data is downloaded page by page
// and merged into the local tables before the first upload.
import { downloadPageText, getDownloadSummary, getSyncState } from '@/lib/api';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { syncLog } from './log';

export const RESTORE_PAGE_SIZE = 5000;

export const RESTORE_KEYS = [
  'apps',
  'categories',
  'userAppCategories',
  'rules',
  'events',
  'dailyAggs',
  'heatmapHourly',
  'goals',
  'goalProgress',
  'userAchievements',
  'checkIns',
  'streaks',
  'protectionShields',
  'userLevels',
  'pointLogs',
  'shieldUsage',
] as const;

export type RestorePage = Partial<Record<(typeof RESTORE_KEYS)[number], unknown>> & { hasMore?: boolean };
export type RestoreData = Record<(typeof RESTORE_KEYS)[number], unknown[] | null>;

/**
 * The import argument of one page: each list as it came, null where the page
 * has none (and for no events). The restore hands pages over as text, and the
 * native side applies these same rules; this form serves callers of
 * `import_restore_data` that hold a page already read.
 */
export function toRestoreData(page: RestorePage): RestoreData {
  const data = {} as RestoreData;
  for (const key of RESTORE_KEYS) {
    const value = page[key];
    // A missing list, null, false, 0 or "" all mean "none".
    let list = value ? (value as unknown[]) : null;
    if (key === 'events' && Array.isArray(list) && list.length === 0) list = null;
    data[key] = list;
  }
  return data;
}

/** The answer of `import_restore_page`: the import's counts and the page's hasMore. */
export interface RestorePageAnswer {
  imported: Record<string, number>;
  hasMore: boolean;
}

interface RestoreFlags {
  isRestoring: boolean;
  restoreProgress: number;
}

/**
 * Downloads and imports every page; fails with the first failed request or
 * import. `importing` is told before each page goes to the import: whatever
 * comes of it, rows may have been written (a failed import keeps the tables it
 * committed, and a failed restore the pages imported before).
 */
export async function performInitialRestore(
  set: (partial: Partial<RestoreFlags>) => void,
  importing: () => void = () => {},
): Promise<void> {
  if (!isInDesktopShell()) return;
  set({ isRestoring: true, restoreProgress: 0 });
  syncLog('info', 'New device detected — starting initial data restore...');
  try {
    const summary = await getDownloadSummary();
    if (summary.totalRecords === 0) {
      set({ isRestoring: false });
      return;
    }
    for (let p = 1; p <= summary.estimatedPages; p++) {
      syncLog('info', 'Downloading page %d/%d...', p, summary.estimatedPages);
      // The page goes to the native side as the text it arrived in: read
      // there once, turned into the import's document as toRestoreData
      // does, and imported as import_restore_data imports it. A page of
      // thousands of records is neither read nor rebuilt in this page.
      const text = await downloadPageText(p, RESTORE_PAGE_SIZE);
      importing();
      const answer = await invoke<RestorePageAnswer>('import_restore_page', { page: text });
      set({ restoreProgress: Math.round((p / summary.estimatedPages) * 100) });
      if (answer?.hasMore !== true) break;
    }
    set({ isRestoring: false, restoreProgress: 100 });
    syncLog('info', 'Initial restore completed successfully');
  } catch (e) {
    set({ isRestoring: false });
    syncLog('error', 'Initial restore failed:', e);
    throw e;
  }
}

/** Restores when the service reports events and no earlier synchronisation; never fails. */
export async function runRestoreCheck(restore: () => Promise<void>): Promise<void> {
  let needed: boolean;
  try {
    const answer = await getSyncState();
    const lastSyncAt = answer.syncState?.lastSyncAt;
    needed = !lastSyncAt && answer.stats.totalEvents > 0;
  } catch {
    return;
  }
  if (!needed) return;
  syncLog('info', 'New device with server data detected, performing initial restore...');
  try {
    await restore();
  } catch (e) {
    syncLog('warn', 'Initial restore failed, proceeding with upload: %o', e);
  }
}
