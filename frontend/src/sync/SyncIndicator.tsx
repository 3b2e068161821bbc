// The top bar's synchronisation sign: a cloud that fills while an upload runs,
// shows full for a moment after a success, and a retry button after a failure.
import { useEffect, useRef, useState } from 'react';
import { formatDistanceToNow } from 'date-fns';
import { CloudOff, RefreshCw } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { dateLocale } from '@/i18n';
import { cn } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';

export const FILL_PERIOD_MS = 2000;
export const FILL_CEILING = 0.85;
export const HIDE_DELAY_MS = 1200;
const CLOUD_PATH = 'M22 16H7a5 5 0 01-.5-9.97A7 7 0 0120.5 9H22a4 4 0 010 8z';

export interface SyncIndicatorProps {
  isSyncing: boolean;
  lastSyncAt: string | null;
  lastSyncError: string | null;
  retrySync: () => void;
}

/** "Synced" and how long ago, or nothing when the time does not read. */
export function lastSyncText(lastSyncAt: string, synced: string, language: string): string {
  const at = new Date(lastSyncAt);
  if (Number.isNaN(at.getTime())) return synced;
  return `${synced} ${formatDistanceToNow(at, { addSuffix: true, locale: dateLocale(language) })}`;
}

export function SyncIndicator({ isSyncing, lastSyncAt, lastSyncError, retrySync }: SyncIndicatorProps) {
  const { t } = useTranslation();
  const language = useUiStore((s) => s.language);
  const [fill, setFill] = useState(0);
  const [shown, setShown] = useState(false);
  const [hovered, setHovered] = useState(false);
  const frame = useRef<number | null>(null);
  const started = useRef<number | null>(null);
  const hideTimer = useRef<number | null>(null);

  useEffect(() => {
    const stopAnimation = () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
    };
    if (isSyncing) {
      if (hideTimer.current !== null) window.clearTimeout(hideTimer.current);
      hideTimer.current = null;
      setShown(true);
      setFill(0);
      started.current = null;
      const step = (ts: number) => {
        if (started.current === null) started.current = ts;
        const share = Math.min((ts - started.current) / FILL_PERIOD_MS, FILL_CEILING);
        setFill(share * 100);
        // At the ceiling the cloud holds still until the upload ends (a restore's may take
        // minutes): asking for more frames would only keep the page drawing.
        frame.current = share < FILL_CEILING ? requestAnimationFrame(step) : null;
      };
      frame.current = requestAnimationFrame(step);
    } else {
      stopAnimation();
      if (lastSyncError) {
        setShown(false);
        setFill(0);
      } else {
        setFill(100);
        hideTimer.current = window.setTimeout(() => {
          hideTimer.current = null;
          setShown(false);
        }, HIDE_DELAY_MS);
      }
    }
    return stopAnimation;
  }, [isSyncing, lastSyncError]);

  useEffect(
    () => () => {
      if (hideTimer.current !== null) window.clearTimeout(hideTimer.current);
    },
    [],
  );

  const tooltip = isSyncing
    ? t('sync.syncing', '同步中...')
    : lastSyncAt
      ? lastSyncText(lastSyncAt, t('sync.lastSync', '已同步'), language)
      : '';

  let body = null;
  let tip = '';
  if (lastSyncError) {
    body = (
      <button
        type="button"
        data-testid="sync-retry"
        onClick={retrySync}
        className={cn(
          'inline-flex cursor-pointer items-center gap-1.5 border-0 bg-transparent p-0 text-xs text-destructive',
          hovered && 'text-destructive/80',
        )}
      >
        <CloudOff className="h-3.5 w-3.5" />
        <RefreshCw className="h-3 w-3" />
      </button>
    );
    tip = t('sync.failed', '同步失败');
  } else if (!shown && !hovered) {
    return null;
  } else {
    if (shown) {
      body = (
        <svg data-testid="sync-cloud" data-fill={Math.round(fill)} width={28} height={20} viewBox="0 0 28 20" aria-hidden="true">
          <defs>
            <clipPath id="cloud-fill-clip">
              <rect x={0} y={0} width={fill * 0.28} height={20} />
            </clipPath>
          </defs>
          <path d={CLOUD_PATH} fill="hsl(var(--primary) / 0.15)" />
          <path d={CLOUD_PATH} fill="hsl(var(--primary))" clipPath="url(#cloud-fill-clip)" />
        </svg>
      );
    }
    tip = tooltip;
  }

  return (
    <div
      data-testid="sync-indicator"
      className="relative inline-flex items-center"
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      {body}
      {hovered && tip && (
        <div
          role="tooltip"
          className="absolute right-0 top-full z-50 mt-1.5 whitespace-nowrap rounded-md border border-border/50 bg-popover px-2.5 py-1.5 text-xs text-muted-foreground shadow-md"
        >
          {tip}
        </div>
      )}
    </div>
  );
}
