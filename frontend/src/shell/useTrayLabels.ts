import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '@/lib/bridge';

export const FOCUS_PRESETS_KEY = 'dayweaver.focus.presets';

/** First focus preset in minutes, 25 when none is stored. */
export function firstFocusPreset(): number {
  try {
    const list = JSON.parse(window.localStorage.getItem(FOCUS_PRESETS_KEY) ?? 'null') as unknown;
    if (Array.isArray(list) && typeof list[0] === 'number' && list[0] > 0) return list[0];
  } catch {
    // unreadable presets: use the default
  }
  return 25;
}

export function useTrayLabels(): void {
  const { t, i18n } = useTranslation();
  useEffect(() => {
    const send = () => {
      const labels = {
        focusLabel: t('tray.focusLabel'),
        focusRemaining: t('tray.focusRemaining'),
        startFocus: t('tray.startFocus', { minutes: firstFocusPreset() }),
        notLoggedIn: t('tray.notLoggedIn'),
        showWindow: t('tray.showWindow'),
        quit: t('tray.quit'),
      };
      invoke('set_tray_labels', { labels }).catch((e) => console.warn('set_tray_labels failed:', e));
    };
    send();
    i18n.on('languageChanged', send);
    window.addEventListener('focus-presets-changed', send);
    return () => {
      i18n.off('languageChanged', send);
      window.removeEventListener('focus-presets-changed', send);
    };
  }, [t, i18n]);
}
