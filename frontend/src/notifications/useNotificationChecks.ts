import { useEffect } from 'react';
import i18n from '@/i18n';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useSyncStore } from '@/sync/syncStore';
import { NOTIFICATION_PASS_MS, createNotificationChecks } from './notificationChecks';

/**
 * Runs the background notification checks for as long as the calling
 * component lives: one pass at once, then one every 30 s. A change of the
 * interface language restarts the timer with an immediate pass, so the next
 * texts are in the new language; what the checks remember is kept.
 */
export function useNotificationChecks(): void {
  useEffect(() => {
    const checks = createNotificationChecks({
      invoke,
      isDesktop: isInDesktopShell,
      now: () => new Date(),
      t: (key, options) => i18n.t(key, options ?? {}) as string,
      storage: window.localStorage,
      emit: (event, detail) => window.dispatchEvent(new CustomEvent(event, { detail })),
      setTimeout: (fn, ms) => window.setTimeout(fn, ms),
      clearTimeout: (h) => window.clearTimeout(h as number),
      restores: () => {
        const sync = useSyncStore.getState();
        return { running: sync.isRestoring, ended: sync._restoresEnded ?? 0 };
      },
    });
    let timer = window.setInterval(() => void checks.pass(), NOTIFICATION_PASS_MS);
    void checks.pass();
    const restart = () => {
      window.clearInterval(timer);
      void checks.pass();
      timer = window.setInterval(() => void checks.pass(), NOTIFICATION_PASS_MS);
    };
    i18n.on('languageChanged', restart);
    return () => {
      i18n.off('languageChanged', restart);
      window.clearInterval(timer);
      checks.dispose();
    };
  }, []);
}
