import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '@/lib/bridge';
import { FOCUS_PRESETS_CHANGED, readFocusPresets } from '@/focus/presets';

export function useTrayLabels(): void {
  const { t, i18n } = useTranslation();
  useEffect(() => {
    const send = () => {
      const labels = {
        focusLabel: t('tray.focusLabel'),
        focusRemaining: t('tray.focusRemaining'),
        startFocus: t('tray.startFocus', { minutes: readFocusPresets()[0] ?? 25 }),
        notLoggedIn: t('tray.notLoggedIn'),
        showWindow: t('tray.showWindow'),
        quit: t('tray.quit'),
      };
      invoke('set_tray_labels', { labels }).catch((e) => console.warn('set_tray_labels failed:', e));
    };
    send();
    i18n.on('languageChanged', send);
    window.addEventListener(FOCUS_PRESETS_CHANGED, send);
    return () => {
      i18n.off('languageChanged', send);
      window.removeEventListener(FOCUS_PRESETS_CHANGED, send);
    };
  }, [t, i18n]);
}
