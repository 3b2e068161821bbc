import { Clock, Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useUiStore } from '@/stores/ui';
import type { SettingsFrame } from './SettingsPage';
import { SettingRow, SettingsCard, Switch } from './parts';
import { SaveError, useNativePreferences } from './PrivacyTab';

export function TrackingTab({ frame }: { frame: SettingsFrame }) {
  const { t } = useTranslation();
  const settings = useUiStore((s) => s.settings);
  const { error, save } = useNativePreferences();
  const k = 'settings.tracking.trackingSettings';
  return (
    <div data-testid="settings-tab-tracking">
      <SettingsCard icon={Clock} title={t(`${k}.title`)} description={t(`${k}.description`)}>
        <SettingRow label={t(`${k}.idleThreshold`)} description={t(`${k}.idleThresholdDesc`)}>
          <span className="text-sm" data-testid="idle-threshold">
            {settings.idleThresholdSeconds / 60} {t('common.minutes')}
          </span>
        </SettingRow>
        <SettingRow label={t(`${k}.sampleInterval`)} description={t(`${k}.sampleIntervalDesc`)}>
          <span className="text-sm" data-testid="sample-interval">
            {settings.sampleIntervalMs / 1000} {t('common.seconds')}
          </span>
        </SettingRow>
        <SettingRow label={t(`${k}.autoStart`)} description={t(`${k}.autoStartDesc`)}>
          <div className="flex items-center gap-2">
            {frame.autostartBusy && <Loader2 className="h-4 w-4 animate-spin" />}
            <Switch
              testId="switch-autostart"
              checked={frame.autostart}
              disabled={frame.autostartBusy}
              onChange={(v) => void frame.setAutostart(v)}
              label={t(`${k}.autoStart`)}
            />
          </div>
        </SettingRow>
        <SettingRow label={t(`${k}.showTrayIcon`)} description={t(`${k}.showTrayIconDesc`)}>
          <Switch testId="switch-tray-icon" checked={settings.showTrayIcon} onChange={(v) => save({ showTrayIcon: v })} label={t(`${k}.showTrayIcon`)} />
        </SettingRow>
        <SaveError error={error} />
      </SettingsCard>
    </div>
  );
}
