import { createElement, isValidElement, useCallback, useEffect, useRef, useState, type ComponentType, type CSSProperties, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Star } from 'lucide-react';
import { CelebrationOverlay } from '@/components/ui/overlay';
import { ParticleBurst, makeParticles } from '@/goals/particles';
import { cn } from '@/lib/utils';
import { ACHIEVEMENT_CELEBRATION_EVENT, isCelebratedRarity } from './notificationChecks';
import { achievementTexts } from './rarity';
import type { Achievement } from '@/achievements/types';

export const CELEBRATION_FADE_MS = 300;

/** Badge drawings by achievement id: components or ready elements. */
export type BadgeMap = Readonly<Record<string, ComponentType | ReactNode>>;

function Badge({ badges, achievement }: { badges?: BadgeMap; achievement: Achievement }) {
  const art = badges && Object.hasOwn(badges, achievement.achievementId) ? badges[achievement.achievementId] : undefined;
  if (art === undefined || art === null) return <span className="text-6xl leading-none">{achievement.icon}</span>;
  if (isValidElement(art) || Array.isArray(art) || (typeof art !== 'function' && typeof art !== 'object')) return <>{art}</>;
  return createElement(art as ComponentType);
}

// The pill's text stays at 4.5:1 against every stop of its gradient, and
// against the solid colour beneath it where no gradient is drawn.
const LOOKS = {
  epic: { glow: 'rgba(168, 85, 247, 0.55)', pill: 'bg-violet-700 from-purple-600 to-violet-700' },
  legendary: { glow: 'rgba(245, 158, 11, 0.55)', pill: 'bg-amber-300 from-amber-300 to-yellow-400 text-amber-950' },
} as const;

/**
 * The full-window celebration of an epic or legendary unlock. A new
 * celebration replaces the one on show; there is no queue.
 */
export function AchievementCelebration({ badges }: { badges?: BadgeMap }) {
  const { t } = useTranslation();
  const [shown, setShown] = useState<Achievement | null>(null);
  const [visible, setVisible] = useState(false);
  const [particles] = useState(() =>
    makeParticles({
      count: 18,
      distance: [80, 120],
      size: [3, 5],
      delay: [0, 0.4],
      duration: [0.8, 0.6],
      colors: ['#fbbf24', '#a855f7', '#3b82f6', '#ef4444', '#22c55e', '#f97316'],
    }),
  );
  const fadeTimer = useRef<number | null>(null);

  useEffect(() => {
    let frame = 0;
    const onCelebrate = (e: Event) => {
      const a = (e as CustomEvent<Achievement>).detail;
      if (!a || !isCelebratedRarity(a.rarity)) return;
      if (fadeTimer.current !== null) window.clearTimeout(fadeTimer.current);
      fadeTimer.current = null;
      setShown(a);
      setVisible(false);
      window.cancelAnimationFrame(frame);
      frame = window.requestAnimationFrame(() => setVisible(true));
    };
    window.addEventListener(ACHIEVEMENT_CELEBRATION_EVENT, onCelebrate);
    return () => {
      window.removeEventListener(ACHIEVEMENT_CELEBRATION_EVENT, onCelebrate);
      window.cancelAnimationFrame(frame);
      if (fadeTimer.current !== null) window.clearTimeout(fadeTimer.current);
    };
  }, []);

  const close = useCallback(() => {
    setVisible(false);
    if (fadeTimer.current !== null) window.clearTimeout(fadeTimer.current);
    fadeTimer.current = window.setTimeout(() => {
      fadeTimer.current = null;
      setShown(null);
    }, CELEBRATION_FADE_MS);
  }, []);

  if (!shown) return null;
  const look = shown.rarity === 'legendary' ? LOOKS.legendary : LOOKS.epic;
  const texts = achievementTexts(t, shown);
  return (
    <CelebrationOverlay
      visible={visible}
      onClose={close}
      className="z-[70] bg-black/50 backdrop-blur-md"
      data-testid="achievement-celebration"
      data-achievement={shown.achievementId}
      contentClassName="surface-raised relative flex w-full max-w-sm flex-col items-center overflow-hidden px-8 pb-8 pt-12 text-center"
      contentTestId="celebration-content"
    >
      <div className="relative mb-6 flex h-44 w-44 items-center justify-center">
        <span className="dw-ring h-32 w-32 rounded-full border-2 border-primary/70" />
        <span className="dw-ring h-32 w-32 rounded-full border-2 border-primary/70" style={{ animationDelay: '0.3s' }} />
        <ParticleBurst key={shown.achievementId} particles={particles} />
        <div
          className="dw-pop dw-glow relative flex h-32 w-32 items-center justify-center overflow-hidden rounded-3xl bg-card/90 p-2 [&>svg]:h-full [&>svg]:w-full"
          style={{ '--dw-glow': look.glow } as CSSProperties}
          data-testid="celebration-badge"
        >
          <Badge badges={badges} achievement={shown} />
        </div>
      </div>
      <div className="text-sm font-semibold uppercase tracking-widest text-muted-foreground">{t('achievements.celebrationTitle')}</div>
      <h2 className="mt-2 text-2xl font-bold" data-testid="celebration-name">
        {texts.name}
      </h2>
      <p className="mt-2 text-sm text-muted-foreground">{texts.description}</p>
      <div className={cn('mt-4 flex items-center gap-1.5 rounded-full bg-linear-to-r px-4 py-1.5 text-sm font-semibold text-white shadow-lg', look.pill)}>
        <Star className="h-4 w-4 fill-current" />
        {t('achievements.celebrationPoints', { points: shown.points })}
      </div>
      <button
        type="button"
        data-testid="celebration-close"
        onClick={close}
        className="mt-6 rounded-xl bg-primary px-6 py-2 text-sm font-medium text-primary-foreground shadow transition hover:opacity-90"
      >
        {t('achievements.celebrationClose')}
      </button>
    </CelebrationOverlay>
  );
}
