import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Flame, Target, Zap, type LucideIcon } from 'lucide-react';
import { CelebrationOverlay } from '@/components/ui/overlay';
import { cn } from '@/lib/utils';
import { milestonePoller, type MilestoneHost, type MilestonePoller } from './milestonePoller';
import { ParticleBurst, makeParticles } from './particles';
import type { MilestoneEvent } from './types';

export const MILESTONE_SHOW_MS = 4000;
export const MILESTONE_FADE_MS = 300;

interface MilestoneStyle {
  icon: LucideIcon;
  titleKey: string;
  descKey: string;
  gradient: string;
  /** The button's gradient, dark enough at every stop (and in its solid colour beneath) for white text. */
  button: string;
}

const STYLES: Readonly<Record<string, MilestoneStyle>> = {
  focus_25min: { icon: Zap, titleKey: 'celebration.focus25Title', descKey: 'celebration.focus25Desc', gradient: 'from-amber-400 to-orange-500', button: 'bg-orange-700 from-amber-700 to-orange-700' },
  focus_60min: { icon: Flame, titleKey: 'celebration.focus60Title', descKey: 'celebration.focus60Desc', gradient: 'from-purple-500 to-violet-600', button: 'bg-violet-700 from-purple-600 to-violet-700' },
  focus_90min: { icon: Target, titleKey: 'celebration.focus90Title', descKey: 'celebration.focus90Desc', gradient: 'from-blue-500 to-cyan-500', button: 'bg-cyan-700 from-blue-700 to-cyan-700' },
};

/** The look of a milestone type; an unknown type looks like the 25-minute one. */
export function milestoneStyle(type: string): MilestoneStyle {
  return Object.hasOwn(STYLES, type) ? STYLES[type] : STYLES.focus_25min;
}

// Made once when the front end starts and shared by every celebration.
const PARTICLES = makeParticles({
  count: 20,
  distance: [60, 100],
  size: [3, 5],
  delay: [0, 0.3],
  duration: [0.7, 0.5],
  colors: ['#fbbf24', '#a855f7', '#3b82f6', '#22c55e', '#f97316'],
});

/**
 * Shows focus milestones one at a time as a short full-window card. Mounting
 * it makes it the poller's receiver; unmounting hands that back.
 */
export function MilestoneCelebration({ isFocusMode = false, poller = milestonePoller }: { isFocusMode?: boolean; poller?: MilestonePoller }) {
  const { t } = useTranslation();
  const [queue, setQueue] = useState<MilestoneEvent[]>([]);
  const [current, setCurrent] = useState<MilestoneEvent | null>(null);
  const [visible, setVisible] = useState(false);
  const host = useRef<MilestoneHost | null>(null);
  const focusMode = useRef(isFocusMode);
  const fadeTimer = useRef<number | null>(null);

  useEffect(() => {
    const h = poller.register((m) => setQueue((q) => [...q, m]), focusMode.current);
    host.current = h;
    return () => {
      h.unregister();
      host.current = null;
      if (fadeTimer.current !== null) window.clearTimeout(fadeTimer.current);
    };
  }, [poller]);

  useEffect(() => {
    focusMode.current = isFocusMode;
    host.current?.setFocusMode(isFocusMode);
  }, [isFocusMode]);

  useEffect(() => {
    if (current || queue.length === 0) return;
    setCurrent(queue[0]);
    setQueue((q) => q.slice(1));
    setVisible(true);
  }, [current, queue]);

  const close = useCallback(() => {
    setVisible(false);
    if (fadeTimer.current !== null) return;
    fadeTimer.current = window.setTimeout(() => {
      fadeTimer.current = null;
      setCurrent(null);
    }, MILESTONE_FADE_MS);
  }, []);

  useEffect(() => {
    if (!visible) return;
    const timer = window.setTimeout(close, MILESTONE_SHOW_MS);
    return () => window.clearTimeout(timer);
  }, [visible, close]);

  if (!current) return null;
  const style = milestoneStyle(current.milestoneType);
  const Icon = style.icon;
  return (
    <CelebrationOverlay
      visible={visible}
      onClose={close}
      className="z-[60] bg-black/30 backdrop-blur-sm"
      data-testid="milestone-celebration"
      data-milestone={current.milestoneType}
      contentClassName="surface-raised dw-pop relative w-full max-w-sm px-8 py-8 text-center shadow-2xl"
      contentTestId="milestone-card"
    >
      <ParticleBurst particles={PARTICLES} />
      <div className={cn('mx-auto mb-4 flex h-16 w-16 items-center justify-center rounded-2xl bg-linear-to-br shadow-lg', style.gradient)}>
        <Icon className="h-8 w-8 text-white" />
      </div>
      <div className="mb-1 text-xs font-semibold uppercase tracking-widest text-muted-foreground">
        {t('celebration.milestone', { defaultValue: '专注里程碑' })}
      </div>
      <h2 className="mb-2 text-xl font-bold" data-testid="milestone-title">
        {t(style.titleKey)}
      </h2>
      <p className="mb-6 text-sm text-muted-foreground">{t(style.descKey)}</p>
      <button
        type="button"
        data-testid="milestone-close"
        onClick={close}
        className={cn('rounded-xl bg-linear-to-r px-6 py-2 text-sm font-medium text-white shadow transition hover:opacity-90', style.button)}
      >
        {t('celebration.keepGoing', { defaultValue: '继续加油！' })}
      </button>
    </CelebrationOverlay>
  );
}
