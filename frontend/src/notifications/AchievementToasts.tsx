import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Star, Trophy, X } from 'lucide-react';
import '@/goals/celebration.css';
import { cn } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';
import { ACHIEVEMENT_UNLOCKED_EVENT } from './notificationChecks';
import { achievementTexts, rarityLook } from './rarity';
import type { Achievement } from '@/achievements/types';

export const TOAST_SHOW_MS = 5000;

interface ToastItem {
  id: string;
  achievement: Achievement;
}

/**
 * One unlock toast at a time, top right, each for 5 s. Dismissing a toast
 * hides it but keeps its 5 s slot, so the next one keeps its rhythm.
 */
export function AchievementToasts() {
  const { t } = useTranslation();
  const [queue, setQueue] = useState<ToastItem[]>([]);
  const [slot, setSlot] = useState<{ item: ToastItem; dismissed: boolean } | null>(null);

  useEffect(() => {
    const onUnlock = (e: Event) => {
      const achievement = (e as CustomEvent<Achievement>).detail;
      if (!achievement) return;
      setQueue((q) => [...q, { id: `${achievement.achievementId}-${Date.now()}`, achievement }]);
    };
    window.addEventListener(ACHIEVEMENT_UNLOCKED_EVENT, onUnlock);
    return () => window.removeEventListener(ACHIEVEMENT_UNLOCKED_EVENT, onUnlock);
  }, []);

  useEffect(() => {
    if (slot || queue.length === 0) return;
    setSlot({ item: queue[0], dismissed: false });
    setQueue((q) => q.slice(1));
  }, [slot, queue]);

  const slotId = slot?.item.id;
  useEffect(() => {
    if (!slotId) return;
    const timer = window.setTimeout(() => setSlot(null), TOAST_SHOW_MS);
    return () => window.clearTimeout(timer);
  }, [slotId]);

  const a = slot && !slot.dismissed ? slot.item.achievement : null;
  const look = a ? rarityLook(a.rarity) : null;
  const dismiss = () => setSlot((s) => (s ? { ...s, dismissed: true } : s));
  const open = () => {
    dismiss();
    useUiStore.getState().setCurrentView('achievements');
  };
  return (
    <div className="pointer-events-none fixed right-4 top-4 z-[55] w-80" data-testid="achievement-toasts">
      {/* Always there, so that a screen reader hears each unlock as its text arrives. */}
      <div role="status" aria-live="polite" aria-atomic="true" className="sr-only" data-testid="achievement-announcement">
        {a ? `${t('achievements.unlockToast')} ${achievementTexts(t, a).name}` : ''}
      </div>
      {/* A click anywhere on the toast opens the achievements; for the keyboard, its text is the button that does. */}
      {a && (
        <div
          data-testid="achievement-toast"
          onClick={open}
          className={cn(
            'surface-raised dw-slide-in pointer-events-auto flex cursor-pointer items-start gap-3 border-2 p-4 shadow-xl',
            look?.border,
            look?.shadow,
          )}
        >
          <button
            type="button"
            className="flex min-w-0 flex-1 items-start gap-3 text-left"
            data-testid="toast-open"
            onClick={(e) => {
              e.stopPropagation();
              open();
            }}
          >
            <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-amber-400/20 text-amber-700 dark:text-amber-500">
              <Trophy className="h-5 w-5" />
            </span>
            <span className="block min-w-0 flex-1">
              <span className="block text-xs font-medium text-muted-foreground">{t('achievements.unlockToast')}</span>
              <span className="block font-semibold break-words" data-testid="toast-name">
                {achievementTexts(t, a).name}
              </span>
              <span className="mt-1 flex items-center gap-2 text-xs text-muted-foreground">
                <span className={cn('h-2 w-2 rounded-full bg-muted-foreground', look?.dot)} />
                <span>{look ? t(look.labelKey) : a.rarity}</span>
                <span className="ml-auto flex items-center gap-1 font-medium text-amber-700 dark:text-amber-500">
                  <Star className="h-3 w-3 fill-current" />+{a.points}
                </span>
              </span>
            </span>
          </button>
          <button
            type="button"
            aria-label={t('common.close')}
            data-testid="toast-close"
            onClick={(e) => {
              e.stopPropagation();
              dismiss();
            }}
            className="rounded-md p-1 text-muted-foreground hover:bg-muted"
          >
            <X className="h-3.5 w-3.5" />
          </button>
        </div>
      )}
    </div>
  );
}
