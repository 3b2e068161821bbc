import { useState } from 'react';
import { AlertCircle, Check, Download, Loader2, Zap } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { checkUpdate, downloadAndInstall, getVersion, relaunch, type DownloadEvent, type UpdateInfo } from '@/lib/bridge';
import { API_BASE_URL } from '@/lib/config';
import { renderMarkdown } from '@/lib/markdown';
import { openExternal } from '@/lib/openExternal';
import { progressPercent, progressText, updateErrorDetail } from '@/lib/updateProgress';
import { isPackageRefusal, updaterErrorKey } from '@/lib/updaterErrors';
import type { SettingsFrame } from './SettingsPage';
import { SettingsCard } from './parts';

type Phase = 'idle' | 'checking' | 'up-to-date' | 'error' | 'available' | 'downloading' | 'installing';

export function AboutTab({ frame }: { frame: SettingsFrame }) {
  const { t } = useTranslation();
  const [phase, setPhase] = useState<Phase>('idle');
  const [info, setInfo] = useState({ latestVersion: '', currentVersion: '', releaseNotes: '' });
  // What went wrong, as translation keys: the heading and the detail.
  const [failure, setFailure] = useState({ heading: 'settings.about.checkFailed', detail: '' });
  const [progress, setProgress] = useState({ percent: 0, received: 0, total: 0 });
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  // The address of the last link (manual, feedback, release notes) that no
  // browser opened.
  const [linkFailed, setLinkFailed] = useState('');
  const openLink = (url: string) => {
    setLinkFailed('');
    openExternal(url).catch(() => setLinkFailed(url));
  };
  const busy = phase === 'checking' || phase === 'downloading' || phase === 'installing';

  const check = async () => {
    setPhase('checking');
    setFailure({ heading: 'settings.about.checkFailed', detail: '' });
    console.info('[updater] check() starting');
    try {
      const found = await checkUpdate();
      console.info('[updater] check() result:', found);
      const current = await getVersion();
      if (found) {
        setUpdate(found);
        setInfo({ latestVersion: found.version, currentVersion: current, releaseNotes: found.body ?? '' });
        setPhase('available');
      } else {
        setInfo({ latestVersion: '', currentVersion: current, releaseNotes: '' });
        setPhase('up-to-date');
      }
    } catch (e) {
      const text = updateErrorDetail(e);
      console.error('[updater] check() failed:', e);
      console.error('[updater] formatted detail:', text);
      setFailure({ heading: 'settings.about.checkFailed', detail: updaterErrorKey(e) });
      setPhase('error');
    }
  };

  const download = async () => {
    if (!update) return;
    setPhase('downloading');
    setFailure({ heading: 'settings.about.checkFailed', detail: '' });
    setProgress({ percent: 0, received: 0, total: 0 });
    let received = 0;
    let total = 0;
    try {
      await downloadAndInstall(update, (e: DownloadEvent) => {
        if (e.event === 'Started') total = e.data.contentLength ?? 0;
        else if (e.event === 'Progress') received += e.data.chunkLength;
        if (e.event === 'Finished') {
          setProgress({ percent: 100, received, total });
          setPhase('installing');
          return;
        }
        setProgress((p) => ({ percent: progressPercent(received, total) ?? p.percent, received, total }));
      });
      await relaunch();
    } catch (e) {
      const text = updateErrorDetail(e);
      console.error('[updater] downloadAndInstall() failed:', e);
      console.error('[updater] formatted detail:', text);
      // A package that failed its check will fail again: "try again later"
      // would mislead.
      setFailure({
        heading: isPackageRefusal(e) ? 'settings.about.packageFailed' : 'settings.about.checkFailed',
        detail: updaterErrorKey(e),
      });
      setPhase('error');
    }
  };

  return (
    <div data-testid="settings-tab-about">
      <SettingsCard icon={Zap} title={t('settings.about.title')}>
        <div className="flex items-center gap-4">
          <div className="flex h-14 w-14 items-center justify-center rounded-2xl bg-primary/15 text-primary">
            <Zap className="h-7 w-7" />
          </div>
          <div>
            <div className="text-2xl font-semibold">Dayweaver</div>
            <div className="text-sm text-muted-foreground" data-testid="about-version">
              {t('settings.about.version')} {frame.version}
            </div>
          </div>
        </div>
        <div className="border-t border-border/50 pt-4">
          {phase === 'checking' && (
            <div className="flex items-center gap-2 text-sm text-muted-foreground">
              <Loader2 className="h-4 w-4 animate-spin" />
              {t('settings.about.checking')}
            </div>
          )}
          {phase === 'up-to-date' && (
            <div className="flex items-center gap-2 text-sm text-green-500" data-testid="update-up-to-date">
              <Check className="h-4 w-4" />
              {t('settings.about.upToDateDesc', { version: info.currentVersion || frame.version })}
            </div>
          )}
          {phase === 'error' && (
            <div className="rounded-xl border border-destructive/40 bg-destructive/10 p-3 text-sm text-destructive" data-testid="update-error">
              <div className="flex items-center gap-2">
                <AlertCircle className="h-4 w-4" />
                {t(failure.heading)}
              </div>
              {failure.detail && (
                <pre className="mt-2 whitespace-pre-wrap break-words font-mono text-xs select-text" data-testid="update-error-detail">
                  {t(failure.detail)}
                </pre>
              )}
            </div>
          )}
          {phase === 'available' && (
            <div className="flex flex-col gap-3 rounded-xl border border-primary/40 bg-primary/5 p-3">
              <div className="font-medium">{t('settings.about.updateAvailable')}</div>
              <div className="text-sm">{t('settings.about.newVersion', { current: info.currentVersion, latest: info.latestVersion })}</div>
              {info.releaseNotes && (
                <>
                  <div className="text-xs font-medium">{t('settings.about.releaseNotes')}</div>
                  <div className="max-h-72 overflow-y-auto" data-testid="release-notes">
                    {renderMarkdown(info.releaseNotes, openLink)}
                  </div>
                </>
              )}
              {update?.cannotInstall && (
                <div className="text-xs text-muted-foreground" data-testid="update-cannot-install">
                  {t(`updater.errors.${update.cannotInstall}`)}
                </div>
              )}
              <div className="flex gap-2">
                {!update?.cannotInstall && (
                  <button type="button" data-testid="download-update" onClick={() => void download()} className="inline-flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-xs text-primary-foreground">
                    <Download className="h-3.5 w-3.5" />
                    {t('settings.about.downloadUpdate')}
                  </button>
                )}
                <button type="button" onClick={() => setPhase('idle')} className="rounded-lg border border-border/60 px-3 py-1.5 text-xs">
                  {t('settings.about.laterUpdate')}
                </button>
              </div>
            </div>
          )}
          {phase === 'downloading' && (
            <div className="flex flex-col gap-2 rounded-xl border border-border/60 p-3 text-sm">
              <div className="flex items-center gap-2">
                <Download className="h-4 w-4 animate-bounce" />
                {t('settings.about.downloading', '正在下载更新...')}
              </div>
              <div className="h-1.5 rounded bg-muted">
                <div className="h-1.5 rounded bg-primary" style={{ width: `${progress.percent}%` }} />
              </div>
              <div className="text-xs text-muted-foreground">
                {progress.total > 0
                  ? t('settings.about.downloadProgress', progressText(progress.received, progress.total, progress.percent))
                  : '下载中...'}
              </div>
            </div>
          )}
          {phase === 'installing' && (
            <div className="flex flex-col gap-2 rounded-xl border border-green-500/40 bg-green-500/10 p-3 text-sm text-green-500">
              <div className="flex items-center gap-2">
                <Loader2 className="h-4 w-4 animate-spin" />
                {t('settings.about.installing', '正在安装，应用即将重启...')}
              </div>
              <div className="h-1.5 w-full animate-pulse rounded bg-green-500/60" />
            </div>
          )}
        </div>
        <div className="flex gap-4 text-sm">
          <button type="button" data-testid="check-updates" disabled={busy} onClick={() => void check()} className="text-primary hover:underline disabled:opacity-50">
            {t('settings.about.checkUpdates')}
          </button>
          <button type="button" data-testid="about-manual" onClick={() => openLink(`${API_BASE_URL}/docs`)} className="text-primary hover:underline">
            {t('settings.about.userManual')}
          </button>
          <button type="button" data-testid="about-feedback" onClick={() => openLink(`${API_BASE_URL}/dashboard/feedback`)} className="text-primary hover:underline">
            {t('settings.about.feedback')}
          </button>
        </div>
        {linkFailed && (
          <p role="alert" data-testid="about-link-failed" className="break-all text-xs text-destructive">
            {t('settings.about.linkFailed', { url: linkFailed })}
          </p>
        )}
      </SettingsCard>
    </div>
  );
}
