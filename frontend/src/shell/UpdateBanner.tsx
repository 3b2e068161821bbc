import { useEffect, useRef, useState } from 'react';
import { AlertCircle, ArrowUpCircle, Download, Info, Loader2, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import '@/goals/celebration.css';
import { checkUpdate, downloadAndInstall, relaunch, type DownloadEvent, type UpdateInfo } from '@/lib/bridge';
import { progressPercent } from '@/lib/updateProgress';
import { isPackageRefusal, updaterErrorKey } from '@/lib/updaterErrors';

export const DISMISSED_KEY = 'dayweaver.update-banner.dismissed-version';
// The last release a copy that cannot install was told about. It lives in
// local storage: the notice is said once, not at every start and sign-in.
export const CANNOT_INSTALL_NOTED_KEY = 'dayweaver.update-banner.cannot-install-noted';
export const UPDATE_CHECK_DELAY_MS = 5000;

type Phase = 'hidden' | 'visible' | 'cannot-install' | 'downloading' | 'installing' | 'error';

export function UpdateBanner() {
  const { t } = useTranslation();
  const [phase, setPhase] = useState<Phase>('hidden');
  const [release, setRelease] = useState<{ version: string; notes: string } | null>(null);
  const [percent, setPercent] = useState(0);
  // A translation key: the text follows the interface's language.
  const [errorKey, setErrorKey] = useState('');
  // A package that failed its check fails again: then only closing is offered.
  const [retryable, setRetryable] = useState(true);
  const update = useRef<UpdateInfo | null>(null);
  const bytes = useRef({ total: 0, received: 0 });

  useEffect(() => {
    const timer = window.setTimeout(async () => {
      try {
        const found = await checkUpdate();
        if (!found) return;
        if (window.sessionStorage.getItem(DISMISSED_KEY) === found.version) return;
        update.current = found;
        setRelease({ version: found.version, notes: found.body ?? '' });
        if (found.cannotInstall) {
          if (window.localStorage.getItem(CANNOT_INSTALL_NOTED_KEY) === found.version) return;
          window.localStorage.setItem(CANNOT_INSTALL_NOTED_KEY, found.version);
          setErrorKey(`updater.errors.${found.cannotInstall}`);
          setPhase('cannot-install');
          return;
        }
        setPhase('visible');
      } catch {
        // a failed check stays silent in the banner
      }
    }, UPDATE_CHECK_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, []);

  const start = async () => {
    if (!update.current) return;
    setPhase('downloading');
    setErrorKey('');
    setPercent(0);
    bytes.current = { total: 0, received: 0 };
    try {
      await downloadAndInstall(update.current, (e: DownloadEvent) => {
        if (e.event === 'Started') bytes.current.total = e.data.contentLength ?? 0;
        else if (e.event === 'Progress') {
          bytes.current.received += e.data.chunkLength;
          const p = progressPercent(bytes.current.received, bytes.current.total);
          if (p !== null) setPercent(p);
        } else {
          setPercent(100);
          setPhase('installing');
        }
      });
      await relaunch();
    } catch (e) {
      console.error('[update-banner] downloadAndInstall failed:', e);
      setErrorKey(updaterErrorKey(e));
      setRetryable(!isPackageRefusal(e));
      setPhase('error');
    }
  };

  const dismiss = () => {
    if (release) window.sessionStorage.setItem(DISMISSED_KEY, release.version);
    setPhase('hidden');
  };

  if (phase === 'hidden') return null;
  // In the frame's flow at the top centre: the frame moves down under it, so
  // the top bar's controls stay where a click reaches them.
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="update-banner"
      data-phase={phase}
      className="surface-raised dw-drop-in relative z-50 mx-auto mt-3 mb-1 flex w-[92%] max-w-[36rem] shrink-0 items-center gap-3 px-4 py-3"
    >
      {phase === 'error' ? (
        <AlertCircle className="h-5 w-5 shrink-0 text-destructive" />
      ) : phase === 'visible' ? (
        <ArrowUpCircle className="h-5 w-5 shrink-0 text-primary" />
      ) : phase === 'cannot-install' ? (
        <Info className="h-5 w-5 shrink-0 text-primary" />
      ) : (
        <Loader2 className="h-5 w-5 shrink-0 animate-spin text-primary" />
      )}
      <div className="min-w-0 flex-1 text-sm">
        {phase === 'visible' && (
          <>
            <div className="font-medium">{t('updater.banner.title')}</div>
            <div className="truncate text-muted-foreground" title={t('updater.banner.newVersion', { version: release?.version })}>
              {t('updater.banner.newVersion', { version: release?.version })}
            </div>
          </>
        )}
        {phase === 'cannot-install' && (
          <>
            <div className="font-medium">{t('updater.banner.cannotInstall', { version: release?.version })}</div>
            <div className="line-clamp-2 text-xs text-muted-foreground" title={t(errorKey)}>
              {t(errorKey)}
            </div>
          </>
        )}
        {phase === 'downloading' && (
          <>
            <div>{t('updater.banner.downloading', { percent })}</div>
            <div className="mt-1 h-1 rounded bg-muted">
              <div className="h-1 rounded bg-primary" style={{ width: `${percent}%` }} />
            </div>
          </>
        )}
        {phase === 'installing' && (
          <>
            <div>{t('updater.banner.installing')}</div>
            <div className="text-muted-foreground">{t('updater.banner.willRelaunch')}</div>
          </>
        )}
        {phase === 'error' && (
          <>
            <div className="text-destructive">{t('updater.banner.error')}</div>
            {errorKey && (
              <div className="line-clamp-2 text-xs text-muted-foreground" title={t(errorKey)}>
                {t(errorKey)}
              </div>
            )}
          </>
        )}
      </div>
      {phase === 'visible' && (
        <div className="flex shrink-0 gap-2">
          <button type="button" onClick={start} className="inline-flex items-center gap-1 rounded-lg bg-primary px-3 py-1 text-xs text-primary-foreground">
            <Download className="h-3.5 w-3.5" />
            {t('updater.banner.updateNow')}
          </button>
          <button type="button" onClick={dismiss} className="rounded-lg border border-border/60 px-3 py-1 text-xs">
            {t('updater.banner.later')}
          </button>
        </div>
      )}
      {(phase === 'error' || phase === 'cannot-install') && (
        <div className="flex shrink-0 gap-2">
          {phase === 'error' && retryable && (
            <button type="button" onClick={start} className="rounded-lg bg-primary px-3 py-1 text-xs text-primary-foreground">
              {t('updater.banner.retry')}
            </button>
          )}
          <button type="button" aria-label={t('updater.banner.dismiss')} data-testid="update-banner-dismiss" onClick={dismiss} className="rounded-lg p-1 hover:bg-muted/60">
            <X className="h-4 w-4" />
          </button>
        </div>
      )}
    </div>
  );
}
