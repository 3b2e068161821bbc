import { Bell, Check, Clock, ExternalLink, Loader2, RefreshCw, Shield, X } from 'lucide-react';
import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';
import { cn } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';
import type { SettingsFrame } from './SettingsPage';
import { SettingsCard } from './parts';

/** The explanation of a desktop state the native side names, in the interface's language. */
function reasonText(t: TFunction, reason: string | null | undefined): string | null {
  switch (reason) {
    case 'ready': return t('settings.permissions.systemPermissions.reasons.ready');
    case 'restart_browsers': return t('settings.permissions.systemPermissions.reasons.restart_browsers');
    case 'accessibility_off': return t('settings.permissions.systemPermissions.reasons.accessibility_off');
    case 'no_accessibility_bus': return t('settings.permissions.systemPermissions.reasons.no_accessibility_bus');
    case 'xwayland': return t('settings.permissions.systemPermissions.reasons.xwayland');
    case 'wayland_only': return t('settings.permissions.systemPermissions.reasons.wayland_only');
    case 'no_display': return t('settings.permissions.systemPermissions.reasons.no_display');
    default: return null;
  }
}

export function PermissionsTab({ frame }: { frame: SettingsFrame }) {
  const { t } = useTranslation();
  const tracking = useUiStore((s) => s.trackingStatus);
  const status = frame.permissionStatus;
  const granted = status?.accessibility === true;
  // Only a desktop that can tell sends these; elsewhere the rows keep their old meaning.
  const noNotificationServer = status?.notifications === false;
  const notificationGranted = frame.notificationGranted && !noNotificationServer;
  const reason = reasonText(t, status?.reason);
  const unavailable = (
    <span className="inline-flex shrink-0 items-center gap-1 whitespace-nowrap text-sm text-destructive">
      <X className="h-4 w-4" />
      {t('settings.permissions.systemPermissions.unavailable')}
    </span>
  );
  const authorized = (
    <span className="inline-flex shrink-0 items-center gap-1 whitespace-nowrap text-sm text-green-500">
      <Check className="h-4 w-4" />
      {t('settings.permissions.systemPermissions.authorized')}
    </span>
  );
  const authorize = (busy: boolean, onClick: () => void, icon?: React.ReactNode) => (
    <button
      type="button"
      disabled={busy}
      onClick={onClick}
      className="inline-flex items-center gap-1 rounded-lg bg-primary px-3 py-1 text-xs text-primary-foreground disabled:opacity-60"
    >
      {busy ? <Loader2 className="h-3.5 w-3.5 animate-spin" /> : icon}
      {t('settings.permissions.systemPermissions.authorize')}
    </button>
  );
  return (
    <div className="flex flex-col gap-4" data-testid="settings-tab-permissions">
      <SettingsCard
        icon={Shield}
        title={t('settings.permissions.systemPermissions.title')}
        className={cn(granted && 'border-primary')}
        action={
          <button
            type="button"
            aria-label={t('a11y.refresh')}
            disabled={frame.checkingPermissions}
            onClick={() => {
              void frame.checkPermissions();
              void frame.checkNotificationPermission();
            }}
            className="rounded-lg p-1.5 hover:bg-muted/60 disabled:opacity-50"
          >
            {frame.checkingPermissions ? <Loader2 className="h-4 w-4 animate-spin" /> : <RefreshCw className="h-4 w-4" />}
          </button>
        }
      >
        <div className="flex items-center justify-between gap-4">
          <div>
            <div className="text-sm font-medium">{t('settings.permissions.systemPermissions.accessibility')}</div>
            <div className="text-xs text-muted-foreground">{t('settings.permissions.systemPermissions.accessibilityDesc')}</div>
          </div>
          {granted ? (
            authorized
          ) : (
            <div className="flex items-center gap-2">
              <X className="h-4 w-4 text-destructive" />
              {authorize(frame.requestingAccessibility, () => void frame.requestAccessibilityPermission())}
            </div>
          )}
        </div>
        <div className="flex items-center justify-between gap-4">
          <div>
            <div className="text-sm font-medium">{t('settings.permissions.systemPermissions.notification')}</div>
            <div className="text-xs text-muted-foreground">{t('settings.permissions.systemPermissions.notificationDesc')}</div>
            {noNotificationServer && (
              <div className="text-xs text-amber-500" data-testid="notification-server-note">
                {t('settings.permissions.systemPermissions.noNotificationServer')}
              </div>
            )}
          </div>
          {notificationGranted ? (
            authorized
          ) : noNotificationServer ? (
            unavailable
          ) : (
            <div className="flex items-center gap-2">
              {authorize(frame.requestingNotification, () => void frame.requestNotificationPermission(), <Bell className="h-3.5 w-3.5" />)}
              <button type="button" aria-label={t('a11y.openNotificationSettings')} onClick={() => void frame.openNotificationSettings()} className="rounded-lg p-1 hover:bg-muted/60">
                <ExternalLink className="h-4 w-4" />
              </button>
            </div>
          )}
        </div>
        {status?.address_reading !== undefined && (
          <div className="flex items-center justify-between gap-4" data-testid="address-reading">
            <div>
              <div className="text-sm font-medium">{t('settings.permissions.systemPermissions.addressReading')}</div>
              <div className="text-xs text-muted-foreground">{t('settings.permissions.systemPermissions.addressReadingDesc')}</div>
            </div>
            {status.address_reading ? (
              authorized
            ) : granted && status.reason === 'accessibility_off' ? (
              <div className="flex items-center gap-2" data-testid="address-reading-authorize">
                <X className="h-4 w-4 text-destructive" />
                {authorize(frame.requestingAccessibility, () => void frame.requestAccessibilityPermission())}
              </div>
            ) : (
              unavailable
            )}
          </div>
        )}
        {frame.accessibilityRequestFailed && (
          <p className="text-xs text-destructive" data-testid="authorize-failed">
            {t('settings.permissions.systemPermissions.authorizeFailed')}
          </p>
        )}
        {granted && reason && status?.reason !== 'ready' && (
          <div className="rounded-xl border border-amber-500/30 bg-amber-500/10 p-3 text-xs" data-testid="permission-reason">
            {reason}
          </div>
        )}
        {!granted && status && (
          <div className="rounded-xl border border-amber-500/30 bg-amber-500/10 p-3 text-xs" data-testid="permission-note">
            <div>{reason ?? (status.message || t('settings.permissions.systemPermissions.needPermission'))}</div>
            <button type="button" className="mt-1 text-primary hover:underline" onClick={() => void frame.openPermissionSettings()}>
              {t('settings.permissions.systemPermissions.openSettings')} →
            </button>
            {frame.nothingToOpen && (
              <div data-testid="nothing-to-open">{t('settings.permissions.systemPermissions.noSettingsProgram')}</div>
            )}
          </div>
        )}
      </SettingsCard>

      <SettingsCard icon={Clock} title={t('settings.permissions.trackingControl.title')} description={t('settings.permissions.trackingControl.description')}>
        <div className="grid grid-cols-2 gap-3 rounded-xl bg-primary/10 p-4">
          <div>
            <div className="text-xs text-muted-foreground">{t('settings.permissions.trackingControl.totalTime')}</div>
            <div className="text-xl font-semibold">{Math.floor(tracking.todayTotalSec / 60)}m</div>
          </div>
          <div>
            <div className="text-xs text-muted-foreground">{t('common.focus')}</div>
            <div className="text-xl font-semibold">{Math.floor(tracking.todayFocusSec / 60)}m</div>
          </div>
        </div>
        {!granted && <p className="text-xs text-amber-500">{t('settings.permissions.trackingControl.needPermissionFirst')}</p>}
      </SettingsCard>
    </div>
  );
}
