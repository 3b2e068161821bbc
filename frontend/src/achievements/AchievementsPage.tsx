import { useEffect, useMemo, useRef, useState } from 'react';
import { format } from 'date-fns';
import { Hourglass, Lock, Sparkles, Star, Timer, Trophy } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import { LoadError, Spinner } from '@/components/ui/feedback';
import { StatTile } from '@/components/ui/stat';
import { tabListProps, tabProps } from '@/components/ui/tabs';
import { dateLocale } from '@/i18n';
import { useBeat } from '@/lib/beat';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { cn } from '@/lib/utils';
import { AchievementBadge } from './badges';
import { CATEGORY_SECTIONS, RARITY_STYLES, achievementCounters, entriesOf, isNewUnlock, seasonStatus, type SeasonStatus } from './logic';
import type { AchievementCategory, AchievementWithStatus } from './types';
import { Modal, ProgressBar } from '@/components/ui/overlay';

type Tab = 'all' | AchievementCategory;
const TABS: readonly { key: Tab; labelKey: string }[] = [
  { key: 'all', labelKey: 'achievements.all' },
  { key: 'beginner', labelKey: 'achievements.beginner' },
  { key: 'intermediate', labelKey: 'achievements.intermediate' },
  { key: 'expert', labelKey: 'achievements.expert' },
  { key: 'hidden', labelKey: 'achievements.hidden' },
];

export function achievementName(t: TFunction, a: Pick<AchievementWithStatus, 'achievementId' | 'name'>): string {
  return t(`achievements.items.${a.achievementId}.name`, { defaultValue: a.name });
}

export function achievementDescription(t: TFunction, a: Pick<AchievementWithStatus, 'achievementId' | 'description'>): string {
  return t(`achievements.items.${a.achievementId}.description`, { defaultValue: a.description });
}

function useUnlockDate() {
  const { t, i18n } = useTranslation();
  return (a: AchievementWithStatus) => {
    if (!a.unlocked || !a.unlockedAt) return null;
    const at = new Date(a.unlockedAt);
    if (Number.isNaN(at.getTime())) return null;
    return `${format(at, t('common.dateFormatShort'), { locale: dateLocale(i18n.language) })} ${t('achievements.unlockedDate')}`;
  };
}

function RarityLine({ a, className }: { a: AchievementWithStatus; className?: string }) {
  const { t } = useTranslation();
  const style = RARITY_STYLES[a.rarity];
  return (
    <div className={cn('flex items-center gap-1.5 text-[10px] font-medium uppercase tracking-wider text-muted-foreground', className)}>
      <span className="h-1.5 w-1.5 rounded-full" style={{ backgroundColor: style?.color }} />
      <span>
        {style ? t(style.labelKey) : a.rarity} · {a.points} {t('achievements.pointsUnit')}
      </span>
    </div>
  );
}

function SeasonTag({ a, season }: { a: AchievementWithStatus; season: SeasonStatus }) {
  const { t } = useTranslation();
  let text = t('achievements.seasonal.label');
  if (season.status === 'active') text = t('achievements.seasonal.remaining', { days: season.daysLeft });
  else if (season.status === 'expired' && !a.unlocked) text = t('achievements.seasonal.expired');
  else if (a.unlocked) text = t('achievements.seasonal.collected');
  return (
    <span
      className={cn(
        'absolute left-2 top-2 flex items-center gap-1 rounded-full px-2 py-0.5 text-[10px] font-medium',
        season.status === 'active' ? 'bg-amber-500/15 text-amber-500' : 'bg-muted text-muted-foreground',
      )}
      data-testid="season-tag"
    >
      <Timer className="h-3 w-3" />
      {text}
    </span>
  );
}

/** The pulsing mark of a new unlock: on the page's shared beat, a few frames a second. */
function NewDot() {
  const beat = useBeat<HTMLSpanElement>();
  return <span ref={beat} className="h-2 w-2 rounded-full bg-red-500" />;
}

function AchievementCard({ a, now, onSelect }: { a: AchievementWithStatus; now: Date; onSelect: () => void }) {
  const { t } = useTranslation();
  const unlockDate = useUnlockDate()(a);
  const season = seasonStatus(a, now);
  const expired = season?.status === 'expired';
  return (
    <button
      type="button"
      onClick={onSelect}
      data-testid={`ach-card-${a.achievementId}`}
      data-unlocked={a.unlocked}
      className={cn(
        'group relative flex flex-col items-center gap-2 rounded-2xl border bg-card/60 p-4 pt-8 text-center transition-all duration-200',
        a.unlocked
          ? 'border-border/60 hover:-translate-y-1 hover:border-primary/60 hover:shadow-[0_10px_30px_hsl(var(--primary)/0.25)]'
          : 'border-border/40 hover:border-border hover:bg-card/80',
      )}
    >
      {season && <SeasonTag a={a} season={season} />}
      {isNewUnlock(a, now) && (
        <span className="absolute right-2 top-2 flex items-center gap-1 text-[10px] font-bold text-red-500" data-testid="new-badge">
          <NewDot />
          {t('achievements.newBadge')}
        </span>
      )}
      <div
        className={cn(
          'h-24 w-24 transition-all duration-300',
          a.unlocked
            ? 'group-hover:-rotate-2 group-hover:scale-105 group-hover:drop-shadow-[0_0_12px_hsl(var(--primary)/0.6)]'
            : expired
              ? 'opacity-60 saturate-50'
              : 'opacity-80 saturate-75',
        )}
      >
        <AchievementBadge achievementId={a.achievementId} size={96} />
      </div>
      <div className="text-sm font-semibold leading-tight">{achievementName(t, a)}</div>
      <div className="line-clamp-2 text-xs text-muted-foreground" title={achievementDescription(t, a)}>
        {achievementDescription(t, a)}
      </div>
      {!a.unlocked && (
        <span className="flex items-center gap-1 rounded-full bg-muted px-2 py-0.5 text-[10px] text-muted-foreground">
          {expired ? <Hourglass className="h-3 w-3" /> : <Lock className="h-3 w-3" />}
          {expired ? t('achievements.seasonal.expired') : t('achievements.locked')}
        </span>
      )}
      {!a.unlocked && a.progress > 0 && (
        <div className="flex w-full items-center gap-2" data-testid="ach-progress">
          <ProgressBar value={a.progress} label={achievementName(t, a)} className="h-1" />
          <span className="text-[10px] tabular-nums text-muted-foreground">{a.progress}%</span>
        </div>
      )}
      {unlockDate && <div className="text-[11px] text-primary">{unlockDate}</div>}
      <RarityLine a={a} className="mt-auto pt-1" />
    </button>
  );
}

function AchievementDetail({ a, onClose }: { a: AchievementWithStatus; onClose: () => void }) {
  const { t } = useTranslation();
  const unlockDate = useUnlockDate()(a);
  const badge = useRef<HTMLDivElement>(null);
  useEffect(() => {
    badge.current?.animate?.([{ transform: 'scale(0.6)', opacity: 0 }, { transform: 'scale(1)', opacity: 1 }], { duration: 350, easing: 'ease-out' });
  }, []);
  return (
    <Modal onClose={onClose} testId="ach-detail">
      <div className="flex flex-col items-center gap-3 text-center">
        <div ref={badge} className={cn('h-40 w-40', !a.unlocked && 'opacity-80 saturate-75')}>
          <AchievementBadge achievementId={a.achievementId} size={160} />
        </div>
        <h2 className="text-xl font-semibold">{achievementName(t, a)}</h2>
        <RarityLine a={a} />
        <p className="text-sm text-muted-foreground">{achievementDescription(t, a)}</p>
        {!a.unlocked && a.progress > 0 && (
          <div className="flex w-full items-center gap-2">
            <ProgressBar value={a.progress} label={achievementName(t, a)} />
            <span className="text-xs tabular-nums text-muted-foreground">{a.progress}%</span>
          </div>
        )}
        {unlockDate ? (
          <div className="flex items-center gap-1.5 text-sm text-primary">
            <Trophy className="h-4 w-4" />
            {unlockDate}
          </div>
        ) : (
          !a.unlocked && (
            <div className="flex items-center gap-1.5 text-sm text-muted-foreground">
              <Lock className="h-4 w-4" />
              {t('achievements.locked')}
            </div>
          )
        )}
      </div>
    </Modal>
  );
}

function Grid({ entries, now, onSelect }: { entries: AchievementWithStatus[]; now: Date; onSelect: (a: AchievementWithStatus) => void }) {
  return (
    <div className="grid grid-cols-2 gap-4 @min-[40rem]:grid-cols-3 @4xl:grid-cols-4">
      {entries.map((a) => (
        <AchievementCard key={a.achievementId} a={a} now={now} onSelect={() => onSelect(a)} />
      ))}
    </div>
  );
}

export function AchievementsPage() {
  const { t } = useTranslation();
  const [list, setList] = useState<AchievementWithStatus[]>([]);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const restores = useRestoresImported();
  const [tab, setTab] = useState<Tab>('all');
  const [selected, setSelected] = useState<AchievementWithStatus | null>(null);

  useEffect(() => {
    if (!isInDesktopShell()) {
      setLoading(false);
      return;
    }
    let live = true;
    invoke<AchievementWithStatus[]>('get_achievements_with_status')
      .then(
        (rows) => {
          if (!live) return;
          setList(Array.isArray(rows) ? rows : []);
          setFailed(false);
        },
        (e) => {
          console.error('加载成就失败:', e);
          if (live) setFailed(true);
        },
      )
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [attempt, restores]);

  const counters = useMemo(() => achievementCounters(list), [list]);
  const now = new Date();

  if (loading) {
    return (
      <Spinner className="h-64 py-0" iconClassName="h-8 w-8 text-primary" testId="ach-loading" />
    );
  }

  // Counters of an unread catalogue would read "0 / 0": the failure takes their place.
  const header = (
    <div>
      <h1 className="text-2xl font-bold">{t('achievements.achievementCenter')}</h1>
      <p className="text-sm text-muted-foreground">{t('achievements.achievementCenterDesc')}</p>
    </div>
  );
  if (failed) {
    return (
      <div className="mx-auto flex max-w-7xl flex-col gap-6 p-6">
        {header}
        <LoadError
          onRetry={() => {
            setLoading(true);
            setAttempt((n) => n + 1);
          }}
          className="surface py-12"
          testId="ach-load-error"
        />
      </div>
    );
  }

  return (
    // Columns by the page's own width, not the window's: the sidebar takes a good part of it.
    <div className="@container mx-auto flex max-w-7xl flex-col gap-6 p-6">
      {header}
      <div className="grid gap-4 @xl:grid-cols-3">
        <StatTile icon={Trophy} label={t('achievements.unlockedCount')} testId="ach-unlocked">{`${counters.unlocked} / ${counters.visible}`}</StatTile>
        <StatTile icon={Star} label={t('achievements.totalPoints')} testId="ach-points">{String(counters.points)}</StatTile>
        <StatTile icon={Sparkles} label={t('achievements.completionRate')} testId="ach-completion">{`${counters.completion}%`}</StatTile>
      </div>
      <div className="flex w-fit flex-wrap gap-1 rounded-xl bg-muted/60 p-1" {...tabListProps<Tab>(setTab)}>
        {TABS.map(({ key, labelKey }) => (
          <button
            key={key}
            type="button"
            {...tabProps(key, tab)}
            data-testid={`ach-tab-${key}`}
            onClick={() => setTab(key)}
            className={cn('rounded-lg px-4 py-1.5 text-sm transition-colors', tab === key ? 'bg-card font-medium text-foreground shadow' : 'text-muted-foreground hover:text-foreground')}
          >
            {t(labelKey)}
          </button>
        ))}
      </div>
      {tab === 'all' ? (
        CATEGORY_SECTIONS.map((section) => {
          const entries = entriesOf(list, section.category);
          if (entries.length === 0) return null;
          return (
            <section key={section.category} className="flex flex-col gap-3" data-testid={`ach-section-${section.category}`}>
              <div>
                <h2 className="text-lg font-semibold">{t(section.titleKey)}</h2>
                <p className="text-xs text-muted-foreground">{t(section.descKey)}</p>
              </div>
              <Grid entries={entries} now={now} onSelect={setSelected} />
            </section>
          );
        })
      ) : (
        <Grid entries={entriesOf(list, tab)} now={now} onSelect={setSelected} />
      )}
      {selected && <AchievementDetail a={selected} onClose={() => setSelected(null)} />}
    </div>
  );
}
