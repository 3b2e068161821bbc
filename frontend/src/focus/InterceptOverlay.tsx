import { useCallback, useEffect, useRef, useState } from 'react';
import { ShieldAlert } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useDialogFocus } from '@/components/ui/dialogFocus';
import { invoke } from '@/lib/bridge';
import { remainingSeconds } from './logic';
import type { FocusSession } from './types';
import { useNativeEvent } from './useNativeEvent';

export const BREAK_SECONDS = 300;
export const BREAK_WAIT_SECONDS = 5;

/**
 * The answer to an intercepted distraction: a layer over the whole window that
 * names the application and makes the user choose between going back to work
 * and a five-minute break. It closes only through one of the two choices.
 */
export function InterceptOverlay() {
  const { t } = useTranslation();
  const [app, setApp] = useState<string | null>(null);
  const [session, setSession] = useState<FocusSession | null>(null);
  const [remaining, setRemaining] = useState(0);
  const [breakWait, setBreakWait] = useState(0);
  const waitTimer = useRef<number | null>(null);
  const layer = useRef<HTMLDivElement>(null);
  const lastEvent = useRef(0);

  const stopWait = () => {
    if (waitTimer.current !== null) window.clearInterval(waitTimer.current);
    waitTimer.current = null;
  };

  useEffect(() => stopWait, []);
  useEffect(() => {
    if (breakWait === 0) stopWait();
  }, [breakWait]);

  useNativeEvent<string>('distraction_intercept', (payload) => {
    const seq = ++lastEvent.current;
    const show = () => {
      // An answer that comes after a newer event's answer must not bring back the older name.
      if (seq !== lastEvent.current) return;
      setApp(String(payload ?? ''));
      setBreakWait(BREAK_WAIT_SECONDS);
      stopWait();
      waitTimer.current = window.setInterval(() => setBreakWait((w) => Math.max(0, w - 1)), 1000);
    };
    invoke<FocusSession | null>('get_active_focus_session').then(
      (s) => {
        if (s && seq === lastEvent.current) setSession(s);
        show();
      },
      () => show(),
    );
  });

  useEffect(() => {
    if (app === null || !session) return;
    const tick = () => setRemaining(remainingSeconds(session, Date.now()));
    tick();
    const id = window.setInterval(tick, 1000);
    return () => window.clearInterval(id);
  }, [app, session]);

  const dismiss = useCallback(() => {
    setApp(null);
    stopWait();
    setBreakWait(0);
  }, []);

  const returnToApp = async () => {
    try {
      await invoke('focus_return_to_app');
    } catch (e) {
      console.error('focus_return_to_app failed', e);
    }
    dismiss();
  };

  const takeBreak = async () => {
    try {
      await invoke('focus_grant_break', { seconds: BREAK_SECONDS });
    } catch (e) {
      console.error('focus_grant_break failed', e);
    }
    dismiss();
  };

  useDialogFocus(layer, undefined, app !== null);
  if (app === null) return null;
  const minutes = BREAK_SECONDS / 60;
  return (
    <div
      ref={layer}
      data-testid="intercept-overlay"
      role="alertdialog"
      aria-modal="true"
      aria-labelledby="intercept-title"
      className="fixed inset-0 z-[1000] flex items-center justify-center bg-black/60 p-6 backdrop-blur-md"
    >
      <div className="surface-raised flex w-full max-w-md flex-col items-center gap-4 p-8 text-center">
        <div className="flex h-16 w-16 items-center justify-center rounded-full bg-primary/15 text-primary">
          <ShieldAlert className="h-8 w-8" />
        </div>
        <h2 id="intercept-title" className="text-2xl font-semibold">
          {t('focus.intercept.title')}
        </h2>
        {session && (
          <p data-testid="intercept-remaining" className="font-mono text-lg tabular-nums text-primary">
            {t('focus.intercept.remaining', {
              m: Math.floor(remaining / 60),
              s: String(remaining % 60).padStart(2, '0'),
            })}
          </p>
        )}
        <p data-testid="intercept-body" className="text-sm text-muted-foreground">
          {t('focus.intercept.body', { app })}
        </p>
        <div className="mt-2 flex w-full flex-col gap-2">
          <button
            type="button"
            data-testid="intercept-return"
            onClick={() => void returnToApp()}
            className="rounded-xl bg-primary px-4 py-2.5 text-sm font-medium text-primary-foreground hover:opacity-90"
          >
            {t('focus.intercept.return')}
          </button>
          <button
            type="button"
            data-testid="intercept-break"
            disabled={breakWait > 0}
            onClick={() => void takeBreak()}
            className="rounded-xl border border-border bg-card/60 px-4 py-2.5 text-sm text-muted-foreground hover:text-foreground disabled:cursor-not-allowed disabled:opacity-50"
          >
            {breakWait > 0
              ? t('focus.intercept.breakWaiting', { m: minutes, s: breakWait })
              : t('focus.intercept.break', { m: minutes })}
          </button>
        </div>
      </div>
    </div>
  );
}
