import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Award, Calendar, Check, Clock, Flame, Gem, Plus, Shield, TrendingUp, Trophy, User, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Card, CardContent, CardHeader, CardTitle } from '@/components/ui/card';
import { achievementName } from '@/achievements/AchievementsPage';
import { ACHIEVEMENT_BADGES, AchievementBadge } from '@/achievements/badges';
import type { AchievementWithStatus } from '@/achievements/types';
import { LoadError, Spinner } from '@/components/ui/feedback';
import { Modal, ProgressBar } from '@/components/ui/overlay';
import { StatTile } from '@/components/ui/stat';
import { CheckInCalendar } from '@/checkin/CheckInCalendar';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { cn, formatDuration } from '@/lib/utils';
import { processDailyCheckIn } from './dailyCheckIn';
import { LevelBadge } from './levelBadges';
import { FEATURED_BADGES_KEY, FEATURED_SLOTS, chooseFeatured, levelProgress, pointLogText, privilegesText, rarestAchievement, readFeatured } from './logic';
import { noteNotificationShown, reportNotificationFailure } from '@/notifications/notifyFailure';
import type { GamificationStats, LevelInfo, PointLog, ProtectionShields } from './types';

export const PROFILE_REFRESH_MS = 300_000;

// Small text: a darker shade on the light card and a lighter one on the dark card keep it at 4.5:1.
const RARITY_TEXT: Record<string, string> = {
  common: 'text-emerald-700 dark:text-emerald-400',
  rare: 'text-blue-700 dark:text-blue-400',
  epic: 'text-purple-700 dark:text-purple-400',
  legendary: 'text-amber-700 dark:text-amber-400',
};
const RARITY_BORDER: Record<string, string> = {
  common: 'border-emerald-500/60',
  rare: 'border-blue-500/60',
  epic: 'border-purple-500/60',
  legendary: 'border-amber-500/60',
};
const RARITY_LABEL: Record<string, string> = {
  common: 'achievements.rarityCommon',
  rare: 'achievements.rarityRare',
  epic: 'achievements.rarityEpic',
  legendary: 'achievements.rarityLegendary',
};

interface ProfileData {
  stats: GamificationStats;
  levelInfos: LevelInfo[];
  pointLogs: PointLog[];
  totalFocusSec: number;
  usageDays: number;
  shields: ProtectionShields | null;
  achievements: AchievementWithStatus[];
}

function storedFeatured(): string[] {
  try {
    return readFeatured(window.localStorage);
  } catch {
    return [];
  }
}

function useProfileData() {
  const { t } = useTranslation();
  const [data, setData] = useState<ProfileData | null>(null);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const notified = useRef(false);
  const latest = useRef(0);
  const restores = useRestoresImported();
  // A language switch must not restart the loads and the timer.
  const tr = useRef(t);
  tr.current = t;

  const load = useCallback(async () => {
    const run = ++latest.current;
    try {
      const result = await processDailyCheckIn().catch(() => null);
      if (run !== latest.current) return;
      if (result && (result.status === 'success' || result.status === 'upgraded') && !notified.current) {
        notified.current = true;
        const t = tr.current;
        const days = result.newStreak ?? 0;
        const body = days > 1 ? t('notifications.checkInSuccessStreakBody', { days }) : t('notifications.checkInSuccessBody');
        invoke('send_notification', { title: t('notifications.checkInSuccess'), body }).then(noteNotificationShown, reportNotificationFailure);
      }
      try {
        const [stats, levelInfos, pointLogs, totalFocusSec, usageDays, shields, achievements] = await Promise.all([
          invoke<GamificationStats>('get_gamification_stats'),
          invoke<LevelInfo[]>('get_level_infos'),
          invoke<PointLog[]>('get_recent_point_logs', { limit: 10 }),
          invoke<number>('get_total_focus_seconds'),
          invoke<number>('get_usage_days'),
          invoke<ProtectionShields | null>('get_protection_shields'),
          invoke<AchievementWithStatus[]>('get_achievements_with_status'),
        ]);
        // A slower earlier load must not replace what a later one brought.
        if (run === latest.current) {
          setData({ stats, levelInfos, pointLogs, totalFocusSec, usageDays, shields, achievements });
          setFailed(false);
        }
      } catch (e) {
        console.error('加载个人中心数据失败:', e);
        if (run === latest.current) setFailed(true);
      }
    } finally {
      if (run === latest.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    if (!isInDesktopShell()) {
      setLoading(false);
      return;
    }
    void load();
    const timer = window.setInterval(() => void load(), PROFILE_REFRESH_MS);
    return () => {
      window.clearInterval(timer);
      // Answers still on their way belong to a page that is gone.
      latest.current = -1;
    };
  }, [load, restores]);

  const retry = useCallback(() => {
    setLoading(true);
    void load();
  }, [load]);

  return { data, loading, failed, retry };
}

export function ProfilePage() {
  const { t, i18n } = useTranslation();
  const { data, loading, failed, retry } = useProfileData();
  const [featured, setFeaturedState] = useState<string[]>(storedFeatured);
  const [dialogSlot, setDialogSlot] = useState<number | null>(null);

  const setFeatured = (next: string[]) => {
    setFeaturedState(next);
    try {
      window.localStorage.setItem(FEATURED_BADGES_KEY, JSON.stringify(next));
    } catch (e) {
      console.error('保存精选徽章失败:', e);
    }
  };

  const achievements = useMemo(() => data?.achievements ?? [], [data]);
  const unlocked = useMemo(() => achievements.filter((a) => a.unlocked), [achievements]);
  const rarest = useMemo(() => rarestAchievement(achievements), [achievements]);

  if (!loading && !data && failed) {
    return (
      <div className="mx-auto max-w-6xl p-6">
        <LoadError onRetry={retry} className="surface py-12" testId="profile-load-error" />
      </div>
    );
  }
  if (loading || !data) {
    return (
      <Spinner className="h-64 py-0" iconClassName="h-8 w-8 text-primary" testId="profile-loading" />
    );
  }

  const { stats, levelInfos, pointLogs, shields } = data;
  const { level, checkInStats } = stats;
  const { current, next, percent } = levelProgress(level.currentLevel, level.totalPoints, levelInfos);
  const levelName = (n: number) => t(`profile.levelNames.${n}`, { defaultValue: t('profile.level', { level: n }) });
  const milestone = checkInStats.nextMilestone;

  return (
    // Columns by the page's own width, not the window's: the sidebar takes a good part of it.
    <div className="@container mx-auto flex max-w-7xl flex-col gap-6 p-6">
      <div>
        <h1 className="text-2xl font-bold">{t('profile.personalCenter')}</h1>
        <p className="text-sm text-muted-foreground">{t('profile.personalCenterDesc')}</p>
      </div>

      <div className="grid gap-4 @min-[40rem]:grid-cols-3">
        <Card className="relative overflow-hidden p-6 @min-[40rem]:col-span-2" data-testid="level-card">
          <div className="pointer-events-none absolute -right-16 -top-16 h-56 w-56 rounded-full bg-primary/10 blur-3xl" />
          <div className="relative flex items-center gap-5">
            <div className="relative">
              <div className="flex h-20 w-20 items-center justify-center rounded-full bg-linear-to-br from-primary/40 to-primary/10 ring-2 ring-primary/40">
                <User className="h-9 w-9 text-primary" />
              </div>
              <span className="absolute -bottom-1 -right-1 flex h-7 min-w-7 items-center justify-center rounded-full bg-amber-500 px-1 text-xs font-bold text-black ring-2 ring-card">
                {level.currentLevel}
              </span>
            </div>
            <div className="flex min-w-0 flex-1 flex-col gap-2">
              <div className="flex flex-wrap items-center gap-3">
                <h2 className="text-xl font-bold" data-testid="level-name">
                  {levelName(level.currentLevel)}
                </h2>
                <span className="rounded-full bg-amber-500/15 px-2.5 py-0.5 text-xs font-semibold text-amber-800 dark:text-amber-500" data-testid="total-points">
                  {level.totalPoints} {t('common.points', { count: level.totalPoints })}
                </span>
              </div>
              {next && (
                <div className="flex flex-col gap-1.5" data-testid="next-level">
                  <div className="flex justify-between text-xs text-muted-foreground">
                    <span>{t('profile.nextLevel')}</span>
                    <span className="tabular-nums">
                      {level.pointsToNext} {t('common.points', { count: level.pointsToNext })}
                    </span>
                  </div>
                  <ProgressBar value={percent} label={t('profile.nextLevel')} />
                </div>
              )}
              {current && current.privileges.length > 0 && (
                <p className="text-xs text-muted-foreground" data-testid="privileges">
                  {t('profile.unlockedPrivileges', { privileges: privilegesText(current.privileges, t, i18n.resolvedLanguage) })}
                </p>
              )}
            </div>
            <LevelBadge level={level.currentLevel} size={88} className="hidden drop-shadow-[0_0_18px_rgba(245,158,11,0.35)] @xl:block" />
          </div>
        </Card>

        <Card className="p-6">
          <div className="mb-4 text-sm font-semibold">{t('profile.featuredBadges')}</div>
          <div className="grid grid-cols-3 gap-3">
            {Array.from({ length: FEATURED_SLOTS }, (_, slot) => {
              const id = featured[slot];
              const filled = id !== undefined && ACHIEVEMENT_BADGES[id] !== undefined;
              const shown = filled ? achievements.find((a) => a.achievementId === id) : undefined;
              const slotName = `${t('profile.featuredBadges')} ${slot + 1}: ${shown ? achievementName(t, shown) : t('profile.selectBadge')}`;
              return (
                <div key={slot} className="group relative">
                  <button
                    type="button"
                    onClick={() => setDialogSlot(slot)}
                    aria-label={slotName}
                    data-testid={`featured-slot-${slot}`}
                    data-badge-id={filled ? id : undefined}
                    className={cn(
                      'flex aspect-square w-full items-center justify-center rounded-2xl transition-colors',
                      filled ? 'bg-muted/40 p-2 hover:bg-muted/70' : 'border-2 border-dashed border-border text-muted-foreground hover:border-primary/60 hover:text-primary',
                    )}
                  >
                    {filled ? <AchievementBadge achievementId={id} /> : <Plus className="h-6 w-6" />}
                  </button>
                  {filled && (
                    <button
                      type="button"
                      onClick={() => setFeatured(featured.filter((x) => x !== id))}
                      data-testid={`featured-remove-${slot}`}
                      className="absolute -right-1.5 -top-1.5 hidden h-5 w-5 items-center justify-center rounded-full bg-destructive text-destructive-foreground shadow group-hover:flex"
                      aria-label={`${t('common.delete')}: ${slotName}`}
                    >
                      <X className="h-3 w-3" />
                    </button>
                  )}
                </div>
              );
            })}
          </div>
        </Card>
      </div>

      <div className="grid grid-cols-[repeat(auto-fill,minmax(9.5rem,1fr))] gap-4">
        <StatTile layout="stacked" icon={Flame} label={t('profile.consecutiveCheckIn')} testId="stat-streak" tone="text-orange-500 bg-orange-500/15">
          {checkInStats.currentStreak} <span className="text-sm font-normal text-muted-foreground">{t('common.days', { count: checkInStats.currentStreak })}</span>
        </StatTile>
        <StatTile layout="stacked" icon={Trophy} label={t('profile.longestConsecutive')} testId="stat-longest" tone="text-amber-500 bg-amber-500/15">
          {checkInStats.longestStreak} <span className="text-sm font-normal text-muted-foreground">{t('common.days', { count: checkInStats.longestStreak })}</span>
        </StatTile>
        <StatTile layout="stacked" icon={Clock} label={t('profile.totalFocus')} testId="stat-focus" tone="text-sky-500 bg-sky-500/15">
          {formatDuration(data.totalFocusSec)}
        </StatTile>
        <StatTile layout="stacked" icon={Calendar} label={t('profile.usageDays')} testId="stat-usage" tone="text-emerald-500 bg-emerald-500/15">
          {data.usageDays} <span className="text-sm font-normal text-muted-foreground">{t('common.days', { count: data.usageDays })}</span>
        </StatTile>
        <StatTile layout="stacked" icon={Shield} label={t('profile.protectionCard')} testId="stat-shields" tone="text-indigo-400 bg-indigo-500/15">
          {shields?.total ?? 0}/{shields?.maxHold || 2}
        </StatTile>
        <StatTile layout="stacked" icon={Award} label={t('profile.unlockedAchievements')} testId="stat-achievements" tone="text-purple-400 bg-purple-500/15">
          {unlocked.length}/{achievements.length}
        </StatTile>
        {rarest && (
          <StatTile layout="stacked" icon={Gem} label={t('profile.rarestAchievement')} testId="stat-rarest" tone="text-pink-400 bg-pink-500/15">
            <span className="block whitespace-normal break-words text-sm">{achievementName(t, rarest)}</span>
            <span className={cn('block whitespace-normal text-xs font-medium', RARITY_TEXT[rarest.rarity])}>{RARITY_LABEL[rarest.rarity] ? t(RARITY_LABEL[rarest.rarity]) : rarest.rarity}</span>
          </StatTile>
        )}
      </div>

      {milestone && (
        <Card className="flex items-center justify-between gap-4 border-orange-500/30 bg-linear-to-r from-orange-500/10 to-amber-500/5 p-5" data-testid="milestone-banner">
          <div className="flex items-center gap-4">
            <span className="flex h-11 w-11 items-center justify-center rounded-xl bg-orange-500/15 text-orange-500">
              <Flame className="h-5 w-5" />
            </span>
            <div>
              <div className="text-sm">
                {t('profile.milestoneHint', { days: milestone.days })}{' '}
                <strong className="text-lg text-orange-500">{t('profile.milestoneRemaining', { remaining: milestone.daysRemaining, count: milestone.daysRemaining })}</strong>
              </div>
              <div className="text-xs text-muted-foreground">{t('profile.milestoneReward', { reward: milestone.reward })}</div>
            </div>
          </div>
          <div className="text-xl font-bold text-amber-500">
            +{milestone.reward} <span className="text-sm font-normal">{t('common.points', { count: milestone.reward })}</span>
          </div>
        </Card>
      )}

      {/* The ledger's column is wide enough for its longest lines beside the calendar; narrower, it goes below. */}
      <div className="grid gap-4 @4xl:grid-cols-[minmax(0,2fr)_minmax(22rem,1fr)]">
        <Card className="min-w-0">
          <CardHeader>
            <CardTitle>{t('profile.checkInCalendar')}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            <CheckInCalendar />
            <div className="flex items-center justify-between border-t border-border/50 pt-3 text-sm">
              <span className="text-muted-foreground">{t('profile.totalCheckInDays')}</span>
              <span className="font-semibold" data-testid="total-checkins">
                {checkInStats.totalCheckIns} {t('common.days', { count: checkInStats.totalCheckIns })}
              </span>
            </div>
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>{t('profile.pointsLog')}</CardTitle>
          </CardHeader>
          <CardContent>
            {pointLogs.length === 0 ? (
              <p className="py-8 text-center text-sm text-muted-foreground">{t('profile.noPointsLog')}</p>
            ) : (
              <ul className="flex flex-col gap-2" data-testid="points-log">
                {pointLogs.slice(0, 8).map((log) => (
                  <li key={log.logId} className="flex items-center gap-3 rounded-xl bg-muted/30 px-3 py-2">
                    <TrendingUp className="h-4 w-4 shrink-0 text-emerald-500" />
                    <span className="min-w-0 flex-1 break-words text-sm">{pointLogText(log, i18n.language)}</span>
                    <span className="shrink-0 text-sm font-semibold tabular-nums text-emerald-500">+{log.points}</span>
                  </li>
                ))}
              </ul>
            )}
          </CardContent>
        </Card>
      </div>

      <Card>
        <CardHeader>
          <CardTitle>{t('profile.levelDescription')}</CardTitle>
        </CardHeader>
        <CardContent>
          <div className="grid grid-cols-2 gap-3 @xl:grid-cols-3 @4xl:grid-cols-5" data-testid="level-guide">
            {levelInfos.map((info) => (
              <div
                key={info.level}
                data-testid={`level-${info.level}`}
                className={cn(
                  'flex items-center gap-3 rounded-xl border p-3',
                  info.level === level.currentLevel ? 'border-amber-500/60 bg-amber-500/10 shadow-[0_0_20px_rgba(245,158,11,0.15)]' : 'border-border/40',
                  info.level > level.currentLevel && 'opacity-50',
                )}
              >
                <LevelBadge level={info.level} size={44} />
                <div className="min-w-0">
                  <div className="text-sm font-semibold leading-tight">{t(`profile.levelNames.${info.level}`, { defaultValue: info.name })}</div>
                  <div className="text-xs text-muted-foreground">
                    {info.minPoints} {t('common.points', { count: info.minPoints })}
                  </div>
                </div>
              </div>
            ))}
          </div>
        </CardContent>
      </Card>

      {dialogSlot !== null && (
        <BadgeDialog
          unlocked={unlocked}
          featured={featured}
          onClose={() => setDialogSlot(null)}
          onChoose={(id) => {
            setFeatured(chooseFeatured(featured, dialogSlot, id));
            setDialogSlot(null);
          }}
        />
      )}
    </div>
  );
}

function BadgeDialog({ unlocked, featured, onClose, onChoose }: { unlocked: AchievementWithStatus[]; featured: string[]; onClose: () => void; onChoose: (id: string) => void }) {
  const { t } = useTranslation();
  const choices = unlocked.filter((a) => ACHIEVEMENT_BADGES[a.achievementId]);
  return (
    <Modal onClose={onClose} className="max-w-xl" testId="badge-dialog">
      <h2 className="text-lg font-semibold">{t('profile.selectBadge')}</h2>
      <p className="mb-4 text-sm text-muted-foreground">{t('profile.selectBadgeDesc')}</p>
      {choices.length === 0 ? (
        <p className="py-8 text-center text-sm text-muted-foreground">{t('profile.noUnlockedBadges')}</p>
      ) : (
        <div className="grid grid-cols-4 gap-3">
          {choices.map((a) => (
            <button
              key={a.achievementId}
              type="button"
              onClick={() => onChoose(a.achievementId)}
              data-testid={`choose-badge-${a.achievementId}`}
              className={cn('relative flex flex-col items-center gap-1 rounded-xl border-2 p-2 transition-colors hover:bg-muted/50', RARITY_BORDER[a.rarity] ?? 'border-border')}
            >
              {featured.includes(a.achievementId) && (
                <span className="absolute right-1 top-1 flex h-4 w-4 items-center justify-center rounded-full bg-primary text-primary-foreground">
                  <Check className="h-3 w-3" />
                </span>
              )}
              <AchievementBadge achievementId={a.achievementId} size={56} />
              <span className="line-clamp-2 text-center text-[11px] leading-tight">{achievementName(t, a)}</span>
            </button>
          ))}
        </div>
      )}
    </Modal>
  );
}
