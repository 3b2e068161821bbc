import { useEffect, useState } from 'react';
import { EyeOff } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { errorText } from '@/lib/utils';
import { useUiStore, type TrackingPreferences } from '@/stores/ui';
import { SettingRow, SettingsCard, Switch } from './parts';
import { loadNativePreferences, savePreferences } from './trackingPreferences';

export function useNativePreferences() {
  const [error, setError] = useState('');
  useEffect(() => {
    loadNativePreferences().catch((e) => console.error('get_settings failed:', e));
  }, []);
  const save = (partial: Partial<TrackingPreferences>) => {
    setError('');
    savePreferences(partial).catch((e) => {
      console.error('update_settings failed:', e);
      setError(errorText(e));
    });
  };
  return { error, save };
}

export function SaveError({ error }: { error: string }) {
  const { t } = useTranslation();
  if (!error) return null;
  return (
    <p role="alert" className="rounded-lg bg-destructive/10 px-3 py-2 text-xs text-destructive">
      {t('common.error')}: {error}
    </p>
  );
}

export function PrivacyTab() {
  const { t } = useTranslation();
  const settings = useUiStore((s) => s.settings);
  const { error, save } = useNativePreferences();
  const k = 'settings.privacy.privacyAndRecording';
  return (
    <div data-testid="settings-tab-privacy">
      <SettingsCard icon={EyeOff} title={t(`${k}.title`)} description={t(`${k}.description`)}>
        <SettingRow label={t(`${k}.recordWindowTitle`)} description={t(`${k}.recordWindowTitleDesc`)}>
          <Switch
            testId="switch-record-window-title"
            checked={settings.recordWindowTitle}
            onChange={(v) => save({ recordWindowTitle: v })}
            label={t(`${k}.recordWindowTitle`)}
          />
        </SettingRow>
        <SettingRow label={t(`${k}.recordUrl`)} description={t(`${k}.recordUrlDesc`)}>
          <Switch testId="switch-record-url" checked={settings.recordUrl} onChange={(v) => save({ recordUrl: v })} label={t(`${k}.recordUrl`)} />
        </SettingRow>
        <SaveError error={error} />
      </SettingsCard>
    </div>
  );
}
