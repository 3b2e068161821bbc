// The data tab's pure helpers: sizes, export ranges and the default file names.
import { format, subDays } from 'date-fns';

export type ExportRange = '7d' | '30d' | '90d' | '365d' | 'all' | 'custom';
export const EXPORT_RANGES: ExportRange[] = ['7d', '30d', '90d', '365d', 'all', 'custom'];
export const RANGE_LABELS: Record<ExportRange, string> = {
  '7d': 'range7d',
  '30d': 'range30d',
  '90d': 'range90d',
  '365d': 'range365d',
  all: 'rangeAll',
  custom: 'rangeCustom',
};
const RANGE_DAYS: Partial<Record<ExportRange, number>> = { '7d': 7, '30d': 30, '90d': 90, '365d': 365 };

export type ClearScope = 'activity' | 'gamification' | 'all';

export interface DatabaseInfo {
  sizeBytes: number;
  eventCount: number;
  trackedDays: number;
  appCount: number;
}

export const isoDate = (d: Date) => format(d, 'yyyy-MM-dd');

export function formatDatabaseSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  if (bytes < 1024 * 1024 * 1024) return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
  return `${(bytes / (1024 * 1024 * 1024)).toFixed(2)} GB`;
}

/** The longest span the native export answers for: twenty years of days. */
export const EXPORT_MAX_DAYS = 7305;

/** Whether the span from start to end (inclusive "yyyy-MM-dd" dates) is longer than the export takes. */
export function exportSpanTooLong(start: string, end: string): boolean {
  const days = (Date.parse(`${end}T00:00:00Z`) - Date.parse(`${start}T00:00:00Z`)) / 86400000 + 1;
  return Number.isFinite(days) && days > EXPORT_MAX_DAYS;
}

export function resolveExportRange(
  range: string,
  customStart: string,
  customEnd: string,
  today: Date = new Date(),
): { start: string; end: string } {
  if (range === 'custom') return { start: customStart, end: customEnd };
  const end = isoDate(today);
  if (range === 'all') return { start: '2020-01-01', end };
  return { start: isoDate(subDays(today, RANGE_DAYS[range as ExportRange] ?? 30)), end };
}

export const backupFileName = (today: Date = new Date()) => `dayweaver-backup-${isoDate(today)}.db`;
export const exportFileName = (start: string, end: string, fmt: 'csv' | 'json') => `dayweaver-export-${start}_${end}.${fmt}`;

/** The native side's refusal of a backup path that leads to the open database or one of its side files. */
export const LIVE_DATABASE_REFUSAL = '不能覆盖正在使用的数据库文件';

/**
 * What follows "backupFailed: " in the alert: that refusal in the page's language (the native text is
 * Chinese only), any other failure as the native side wrote it.
 */
export function backupFailureText(error: string, t: (key: string) => string): string {
  return error.includes(LIVE_DATABASE_REFUSAL) ? t('settings.data.dataManagement.backupOverLiveDatabase') : error;
}
