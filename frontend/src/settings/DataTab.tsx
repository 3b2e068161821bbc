// The settings' data tab: the local database's size and counts, export of a
// date range, backup to a file, and clearing one group of data after a
// confirmation. Outside the desktop shell it makes no native call.
import { useCallback, useEffect, useRef, useState } from 'react';
import { subDays } from 'date-fns';
import { AlertTriangle, CheckCircle2, Database, Download, Loader2, RotateCcw, Trash2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { cn, errorText } from '@/lib/utils';
import { useAuthStore } from '@/stores/auth';
import { Modal } from '@/components/ui/overlay';
import { LoadError } from '@/components/ui/feedback';
import { SettingsCard } from './parts';
import {
  backupFailureText,
  backupFileName,
  EXPORT_RANGES,
  exportFileName,
  exportSpanTooLong,
  formatDatabaseSize,
  isoDate,
  RANGE_LABELS,
  resolveExportRange,
  type ClearScope,
  type DatabaseInfo,
  type ExportRange,
} from './dataTab';

const K = 'settings.data.dataManagement';
export const CLEAR_MESSAGE_MS = 3000;
const CLEAR_FAILED = '清理数据失败: ';

/** The system's save dialog, titled with what is saved; the chosen path, or null when cancelled. */
function saveDialog(title: string, defaultPath: string, filter: { name: string; extensions: string[] }): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|save', { options: { title, defaultPath, filters: [filter] } });
}

/**
 * The data tab's state and actions. The settings frame holds them, so they last
 * while the settings page is shown, across switches between its tabs, and an
 * export or backup that is running finishes into them.
 */
export function useDataTabState() {
  const { t } = useTranslation();
  const [info, setInfo] = useState<DatabaseInfo | null>(null);
  const [infoFailed, setInfoFailed] = useState(false);
  const [range, setRange] = useState<ExportRange>('30d');
  const [customStart, setCustomStart] = useState(() => isoDate(subDays(new Date(), 30)));
  const [customEnd, setCustomEnd] = useState(() => isoDate(new Date()));
  const [exporting, setExporting] = useState(false);
  const [backingUp, setBackingUp] = useState(false);
  const [fileMessage, setFileMessage] = useState<string | null>(null);
  const [pendingScope, setPendingScope] = useState<ClearScope | null>(null);
  const [clearing, setClearing] = useState(false);
  const [clearMessage, setClearMessage] = useState<string | null>(null);
  const clearTimer = useRef<number | null>(null);

  const loadInfo = useCallback(async () => {
    if (!isInDesktopShell()) return;
    try {
      setInfo(await invoke<DatabaseInfo>('get_database_info'));
      setInfoFailed(false);
    } catch (e) {
      console.error('获取数据库信息失败:', e);
      setInfoFailed(true);
    }
  }, []);

  useEffect(
    () => () => {
      if (clearTimer.current !== null) window.clearTimeout(clearTimer.current);
    },
    [],
  );

  const backup = async () => {
    if (!isInDesktopShell()) return;
    setBackingUp(true);
    setFileMessage(null);
    try {
      const path = await saveDialog(t(`${K}.backupDialogTitle`), backupFileName(), { name: 'SQLite Database', extensions: ['db'] });
      if (path) {
        await invoke('backup_database', { destPath: path });
        setFileMessage(`${t(`${K}.backupSuccess`)}: ${path}`);
      }
    } catch (e) {
      console.error('备份失败:', e);
      window.alert(`${t(`${K}.backupFailed`)}: ${backupFailureText(errorText(e), t)}`);
    } finally {
      setBackingUp(false);
    }
  };

  const exportAs = async (fmt: 'csv' | 'json') => {
    if (!isInDesktopShell()) {
      window.alert('导出功能仅在桌面应用中可用');
      return;
    }
    setExporting(true);
    setFileMessage(null);
    try {
      const { start, end } = resolveExportRange(range, customStart, customEnd);
      if (exportSpanTooLong(start, end)) {
        window.alert(t(`${K}.rangeTooLong`));
        return;
      }
      const text = await invoke<string>('export_data', { format: fmt, startDate: start, endDate: end });
      const filter = fmt === 'csv' ? { name: 'CSV', extensions: ['csv'] } : { name: 'JSON', extensions: ['json'] };
      const path = await saveDialog(t(`${K}.exportDialogTitle`), exportFileName(start, end, fmt), filter);
      if (path) {
        await invoke('plugin:fs|write_text_file', { path, contents: text });
        setFileMessage(`成功导出到: ${path}`);
      }
    } catch (e) {
      console.error('导出失败:', e);
      window.alert(`导出失败: ${errorText(e)}`);
    } finally {
      setExporting(false);
    }
  };

  const confirmClear = async () => {
    if (!pendingScope || !isInDesktopShell()) return;
    setClearing(true);
    try {
      await invoke('clear_data', { scope: pendingScope });
      setClearMessage(t(`${K}.clearSuccess`));
      setPendingScope(null);
      await loadInfo();
      if (clearTimer.current !== null) window.clearTimeout(clearTimer.current);
      clearTimer.current = window.setTimeout(() => {
        clearTimer.current = null;
        setClearMessage(null);
      }, CLEAR_MESSAGE_MS);
    } catch (e) {
      console.error('清理数据失败:', e);
      // The command's own failures already carry the prefix.
      const text = errorText(e);
      window.alert(text.startsWith(CLEAR_FAILED) ? text : `${CLEAR_FAILED}${text}`);
    } finally {
      setClearing(false);
    }
  };

  const closeConfirm = useCallback(() => setPendingScope(null), []);

  return {
    infoFailed,
    info, range, setRange, customStart, setCustomStart, customEnd, setCustomEnd, exporting, backingUp, fileMessage,
    pendingScope, setPendingScope, clearing, clearMessage, loadInfo, backup, exportAs, confirmClear, closeConfirm,
  };
}

export type DataTabState = ReturnType<typeof useDataTabState>;

export function DataTab({ state }: { state: DataTabState }) {
  const { t } = useTranslation();
  const status = useAuthStore((s) => s.status);
  const {
    infoFailed,
    info, range, setRange, customStart, setCustomStart, customEnd, setCustomEnd, exporting, backingUp, fileMessage,
    pendingScope, setPendingScope, clearing, clearMessage, loadInfo, backup, exportAs, confirmClear, closeConfirm,
  } = state;

  const restores = useRestoresImported();
  useEffect(() => {
    void loadInfo();
  }, [loadInfo, restores]);

  const clearScopeLabel = (scope: string | null) => {
    const key = { activity: 'clearActivity', gamification: 'clearGamification', all: 'clearAll' }[scope ?? ''];
    return key ? t(`${K}.${key}`).toLowerCase() : '';
  };

  // An emptied date field keeps the last date: an export needs both.
  const keepDate = (set: (v: string) => void) => (e: React.ChangeEvent<HTMLInputElement>) => {
    if (e.target.value) set(e.target.value);
  };

  const clearRows: { scope: ClearScope; title: string; desc: string }[] = [
    { scope: 'activity', title: 'clearActivity', desc: 'clearActivityDesc' },
    { scope: 'gamification', title: 'clearGamification', desc: 'clearGamificationDesc' },
    { scope: 'all', title: 'clearAll', desc: 'clearAllDesc' },
  ];
  const spinner = <Loader2 className="h-4 w-4 animate-spin" />;
  const buttonClass =
    'inline-flex items-center gap-2 rounded-xl border border-border px-3 py-2 text-sm hover:bg-muted/50 disabled:opacity-50';

  return (
    <div className="flex flex-col gap-4" data-testid="settings-tab-data">
      <SettingsCard icon={Database} title={t(`${K}.title`)} description={t(`${K}.description`)}>
        <div className="flex items-center justify-between gap-4">
          <div>
            <div className="text-sm font-medium">{t(`${K}.databaseSize`)}</div>
            <div className="text-xs text-muted-foreground" data-testid="database-counts">
              {t(`${K}.databaseSizeDesc`)}
              {info && (
                <span className="ml-1">
                  {'· '}
                  {t(`${K}.eventCount`, { count: info.eventCount })}
                  {' · '}
                  {t(`${K}.trackedDays`, { count: info.trackedDays })}
                  {' · '}
                  {t(`${K}.appCount`, { count: info.appCount })}
                </span>
              )}
            </div>
          </div>
          {!info && infoFailed ? (
            <LoadError size="inline" onRetry={() => void loadInfo()} testId="database-info-error" />
          ) : (
            <span className="shrink-0 whitespace-nowrap font-mono text-sm" data-testid="database-size">
              {info ? formatDatabaseSize(info.sizeBytes) : '...'}
            </span>
          )}
        </div>
        <hr className="border-border/50" />
        {[fileMessage, clearMessage].map(
          (message, i) =>
            message && (
              <div
                key={i}
                data-testid={i === 0 ? 'file-message' : 'clear-message'}
                className="flex items-center gap-2 rounded-xl bg-primary/10 px-3 py-2 text-sm text-primary"
              >
                <CheckCircle2 className="h-4 w-4 shrink-0" />
                <span className="break-all">{message}</span>
              </div>
            ),
        )}
        <div className="flex items-center justify-between gap-4">
          <div>
            <div className="text-sm font-medium">{t(`${K}.exportRange`)}</div>
            <div className="text-xs text-muted-foreground">{t(`${K}.exportRangeDesc`)}</div>
          </div>
          <select
            data-testid="export-range"
            aria-label={t(`${K}.exportRange`)}
            value={range}
            onChange={(e) => setRange(e.target.value as ExportRange)}
            className="rounded-xl border border-border bg-background/60 px-3 py-2 text-sm"
          >
            {EXPORT_RANGES.map((r) => (
              <option key={r} value={r}>
                {t(`${K}.${RANGE_LABELS[r]}`)}
              </option>
            ))}
          </select>
        </div>
        {range === 'custom' && (
          <div className="flex flex-wrap items-center gap-2 text-sm">
            <label className="flex items-center gap-2">
              {t(`${K}.startDate`)}
              <input
                type="date"
                data-testid="custom-start"
                value={customStart}
                max={customEnd}
                onChange={keepDate(setCustomStart)}
                className="rounded-xl border border-border bg-background/60 px-2 py-1"
              />
            </label>
            <span>—</span>
            <label className="flex items-center gap-2">
              {t(`${K}.endDate`)}
              <input
                type="date"
                data-testid="custom-end"
                value={customEnd}
                min={customStart}
                max={isoDate(new Date())}
                onChange={keepDate(setCustomEnd)}
                className="rounded-xl border border-border bg-background/60 px-2 py-1"
              />
            </label>
          </div>
        )}
        <div className="flex flex-wrap gap-2">
          {(['csv', 'json'] as const).map((fmt) => (
            <button key={fmt} type="button" data-testid={`export-${fmt}`} disabled={exporting} onClick={() => void exportAs(fmt)} className={buttonClass}>
              {exporting ? spinner : <Download className="h-4 w-4" />}
              {t(`${K}.${fmt === 'csv' ? 'exportCsv' : 'exportJson'}`)}
            </button>
          ))}
          <button type="button" data-testid="backup-database" disabled={backingUp} onClick={() => void backup()} className={buttonClass}>
            {backingUp ? spinner : <RotateCcw className="h-4 w-4" />}
            {t(`${K}.backupDatabase`)}
          </button>
        </div>
        <hr className="border-border/50" />
        <div>
          <h3 className="text-sm font-semibold text-destructive">{t(`${K}.clearData`)}</h3>
          <p className="text-xs text-muted-foreground">{t(`${K}.clearDataDesc`)}</p>
        </div>
        {clearRows.map(({ scope, title, desc }) => (
          <div
            key={scope}
            className={cn(
              'flex items-center justify-between gap-4 rounded-xl border p-3',
              scope === 'all' ? 'border-destructive/40' : 'border-border/60',
            )}
          >
            <div>
              <div className={cn('text-sm font-medium', scope === 'all' && 'text-destructive')}>{t(`${K}.${title}`)}</div>
              <div className="text-xs text-muted-foreground">{t(`${K}.${desc}`)}</div>
            </div>
            <button
              type="button"
              data-testid={`clear-${scope}`}
              onClick={() => setPendingScope(scope)}
              className={cn(
                'inline-flex shrink-0 items-center gap-1.5 rounded-lg px-2.5 py-1 text-xs',
                scope === 'all'
                  ? 'bg-destructive text-destructive-foreground hover:bg-destructive/90'
                  : 'border border-destructive/40 text-destructive hover:bg-destructive/10',
              )}
            >
              <Trash2 className="h-3.5 w-3.5" />
              {t(`${K}.clear`)}
            </button>
          </div>
        ))}
      </SettingsCard>

      {status === 'authenticated' && (
        <SettingsCard icon={Download} title={t('sync.restore.title')} description={t('sync.restore.settingsDesc')} testId="restore-card" />
      )}

      {pendingScope && (
        <Modal onClose={closeConfirm} testId="clear-confirm">
          <div className="flex flex-col gap-4">
            <h2 className="flex items-center gap-2 text-lg font-semibold">
              <AlertTriangle className="h-5 w-5 text-destructive" />
              {t(`${K}.clearConfirmTitle`)}
            </h2>
            <p className="text-sm text-muted-foreground">{t(`${K}.clearConfirmDesc`, { scope: clearScopeLabel(pendingScope) })}</p>
            <div className="flex justify-end gap-2">
              <button type="button" data-testid="clear-cancel" onClick={closeConfirm} className={buttonClass}>
                {t('common.cancel')}
              </button>
              <button
                type="button"
                data-testid="clear-confirm-button"
                disabled={clearing}
                onClick={() => void confirmClear()}
                className="inline-flex items-center gap-2 rounded-xl bg-destructive px-3 py-2 text-sm text-destructive-foreground hover:bg-destructive/90 disabled:opacity-50"
              >
                {clearing ? spinner : <Trash2 className="h-4 w-4" />}
                {t(`${K}.clearConfirmBtn`)}
              </button>
            </div>
          </div>
        </Modal>
      )}
    </div>
  );
}
