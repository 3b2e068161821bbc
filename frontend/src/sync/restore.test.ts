import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '@/test/fakeShell';
import * as api from '@/lib/api';
import { performInitialRestore, runRestoreCheck, toRestoreData, type RestorePage } from './restore';

vi.mock('@/lib/api', async (original) => ({
  ...(await original<typeof import('@/lib/api')>()),
  getSyncState: vi.fn(),
  getDownloadSummary: vi.fn(),
  downloadPageText: vi.fn(),
}));

const summary = vi.mocked(api.getDownloadSummary);
const download = vi.mocked(api.downloadPageText);
const syncState = vi.mocked(api.getSyncState);

let shell: ReturnType<typeof installFakeShell>;
let imported: unknown[];
let failOnImport: number;
let flags: { isRestoring?: boolean; restoreProgress?: number }[];
const set = (p: { isRestoring?: boolean; restoreProgress?: number }) => void flags.push(p);
const progress = () => flags.filter((f) => f.restoreProgress !== undefined).map((f) => f.restoreProgress);

beforeEach(() => {
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  imported = [];
  flags = [];
  failOnImport = 0;
  shell = installFakeShell({
    import_restore_page: (a) => {
      imported.push(a.page);
      if (imported.length === failOnImport) throw '导入恢复数据失败: FOREIGN KEY constraint failed';
      return { imported: {}, hasMore: (JSON.parse(a.page as string) as RestorePage).hasMore === true };
    },
  });
  summary.mockReset();
  download.mockReset();
  syncState.mockReset();
});

afterEach(() => {
  shell.remove();
  vi.restoreAllMocks();
});

describe('toRestoreData', () => {
  it('passes lists on, and null where the page has none', () => {
    const events: unknown[] = [];
    const categories: unknown[] = [];
    const page = { events, categories, apps: [{ appId: 'a' }], rules: 0, streaks: '', checkIns: false, hasMore: true, extra: [1] };
    const data = toRestoreData(page as RestorePage);
    expect(Object.keys(data)).toHaveLength(16);
    expect(data.events).toBeNull();
    expect(data.categories).toBe(categories);
    expect(data.apps).toBe(page.apps);
    expect(data.goals).toBeNull();
    expect([data.rules, data.streaks, data.checkIns]).toEqual([null, null, null]);
    expect(data).not.toHaveProperty('hasMore');
  });
});

describe('performInitialRestore', () => {
  it.each([
    { name: 'stops at the first page without more', pages: 3, hasMore: [false], imports: 1, progress: [0, 33] },
    { name: 'stops at the estimated pages even with more', pages: 2, hasMore: [true, true, true], imports: 2, progress: [0, 50, 100] },
    { name: 'rounds halves up', pages: 8, hasMore: [false], imports: 1, progress: [0, 13] },
    { name: 'with no estimated pages completes at once', pages: 0, hasMore: [], imports: 0, progress: [0] },
  ])('$name', async ({ pages, hasMore, imports, progress: want }) => {
    summary.mockResolvedValue({ totalRecords: 10, estimatedPages: pages });
    const text = (p: number) => JSON.stringify({ events: [{ id: `e${p}` }], hasMore: hasMore[p - 1] });
    download.mockImplementation(async (p: number) => text(p));
    await performInitialRestore(set);
    // Each page goes across as the text the service sent.
    expect(imported).toEqual(Array.from({ length: imports }, (_, i) => text(i + 1)));
    expect(download.mock.calls.map((c) => c[1])).toEqual(Array(imports).fill(5000));
    expect(progress()).toEqual([...want, 100]);
    expect(flags.at(-1)).toEqual({ isRestoring: false, restoreProgress: 100 });
  });

  it('does nothing more when the service holds no records', async () => {
    summary.mockResolvedValue({ totalRecords: 0, estimatedPages: 0 });
    await performInitialRestore(set);
    expect(flags).toEqual([{ isRestoring: true, restoreProgress: 0 }, { isRestoring: false }]);
    expect(download).not.toHaveBeenCalled();
  });

  it('keeps the progress of the pages imported before a failed import', async () => {
    summary.mockResolvedValue({ totalRecords: 20000, estimatedPages: 4 });
    download.mockImplementation(async () => '{"hasMore":true}');
    failOnImport = 2;
    await expect(performInitialRestore(set)).rejects.toBe('导入恢复数据失败: FOREIGN KEY constraint failed');
    expect(progress()).toEqual([0, 25]);
    expect(flags.at(-1)).toEqual({ isRestoring: false });
  });
});

describe('runRestoreCheck', () => {
  it.each([
    [{ syncState: null, stats: { totalEvents: 3 } }, true],
    [{ syncState: { lastSyncAt: '', syncCount: 0 }, stats: { totalEvents: 3 } }, true],
    [{ syncState: { lastSyncAt: '2025-01-01T00:00:00Z', syncCount: 1 }, stats: { totalEvents: 3 } }, false],
    [{ syncState: null, stats: { totalEvents: 0 } }, false],
    [{ syncState: null }, false],
  ])('restores for %j: %s', async (answer, restores) => {
    syncState.mockResolvedValue(answer as api.SyncStateAnswer);
    const restore = vi.fn(async () => {});
    await runRestoreCheck(restore);
    expect(restore).toHaveBeenCalledTimes(restores ? 1 : 0);
  });

  it('never fails, whether the request or the restore fails', async () => {
    syncState.mockRejectedValue(new Error('offline'));
    await expect(runRestoreCheck(async () => {})).resolves.toBeUndefined();
    syncState.mockResolvedValue({ syncState: null, stats: { totalEvents: 1 } });
    await expect(runRestoreCheck(async () => Promise.reject(new Error('import')))).resolves.toBeUndefined();
    expect(console.warn).toHaveBeenCalled();
  });
});
