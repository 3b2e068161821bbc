import { useEffect, useMemo, useState } from 'react';
import { ChevronLeft, ChevronRight, Flame, Shield, Star } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { cn } from '@/lib/utils';
import { buildCalendarDays, cellMark, monthCounts, shiftMonth, todayText, type CalendarDay } from './calendar';
import type { CheckIn, CheckInTier } from './types';

export const CHECK_IN_TIER_STYLES: Record<CheckInTier, string> = {
  basic: 'bg-primary/20 text-primary border-primary/30',
  standard: 'bg-primary/40 text-primary border-primary/50',
  quality: 'bg-primary/60 text-primary-foreground border-primary/70',
  perfect: 'bg-linear-to-br from-primary/80 to-primary/60 text-primary-foreground border-primary',
};

const PROTECTED_STYLE = 'bg-muted-foreground/20 text-muted-foreground border-muted-foreground/30';

export function CheckInTierIcon({ tier, isProtected, className }: { tier?: CheckInTier | null; isProtected?: boolean; className?: string }) {
  if (isProtected) return <Shield className={className} />;
  if (tier === 'perfect') return <Star className={className} />;
  return <Flame className={className} />;
}

interface Props {
  onCheckInClick?: (date: string, checkIn?: CheckIn) => void;
  className?: string;
}

interface MonthData {
  key: string;
  checkIns: CheckIn[];
  shieldDays: string[];
}

export function CheckInCalendar({ onCheckInClick, className }: Props) {
  const { t } = useTranslation();
  const [shown, setShown] = useState(() => {
    const now = new Date();
    return { year: now.getFullYear(), month: now.getMonth() + 1 };
  });
  const [data, setData] = useState<MonthData>({ key: '', checkIns: [], shieldDays: [] });
  const { year, month } = shown;
  const restores = useRestoresImported();

  useEffect(() => {
    if (!isInDesktopShell()) return;
    // Paging quickly sends several loads; only the answer for the month still
    // on screen may land, or a slow earlier month would paint over it.
    let current = true;
    Promise.all([
      invoke<CheckIn[]>('get_month_check_ins', { year, month }),
      invoke<string[]>('get_shield_usage', { year, month }),
    ]).then(
      ([checkIns, shieldDays]) => {
        if (current) setData({ key: `${year}-${month}`, checkIns: checkIns ?? [], shieldDays: shieldDays ?? [] });
      },
      (e) => {
        if (current) console.error('加载打卡数据失败:', e);
      },
    );
    return () => {
      current = false;
    };
  }, [year, month, restores]);

  const today = todayText();
  const days = useMemo(() => buildCalendarDays(year, month, today, data.checkIns, data.shieldDays), [year, month, today, data]);
  const counts = useMemo(() => monthCounts(data.key === `${year}-${month}` ? data.checkIns : []), [data, year, month]);
  const weekdays = t('checkInCalendar.weekdays', { returnObjects: true }) as unknown;
  const weekdayNames = Array.isArray(weekdays) && weekdays.length === 7 ? (weekdays as string[]) : ['S', 'M', 'T', 'W', 'T', 'F', 'S'];

  const move = (by: number) => setShown((s) => shiftMonth(s.year, s.month, by));
  const goToday = () => {
    const now = new Date();
    setShown({ year: now.getFullYear(), month: now.getMonth() + 1 });
  };

  return (
    <div className={cn('flex flex-col gap-3', className)} data-testid="checkin-calendar">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div className="flex items-center gap-1">
          <button type="button" onClick={() => move(-1)} className="rounded-lg p-1.5 hover:bg-muted" data-testid="calendar-prev" aria-label={t('a11y.previousMonth')}>
            <ChevronLeft className="h-4 w-4" />
          </button>
          <span className="min-w-24 text-center text-sm font-semibold" data-testid="calendar-month">
            {t('common.yearMonth', { year, month })}
          </span>
          <button type="button" onClick={() => move(1)} className="rounded-lg p-1.5 hover:bg-muted" data-testid="calendar-next" aria-label={t('a11y.nextMonth')}>
            <ChevronRight className="h-4 w-4" />
          </button>
        </div>
        <div className="flex items-center gap-3 text-xs text-muted-foreground">
          <span data-testid="calendar-count">{t('checkInCalendar.checkInDays', { count: counts.valid })}</span>
          {counts.perfect > 0 && (
            <span className="flex items-center gap-1 text-primary" data-testid="calendar-perfect">
              <Star className="h-3.5 w-3.5" />
              {counts.perfect}
            </span>
          )}
          <button type="button" onClick={goToday} className="rounded-md border border-border/60 px-2 py-0.5 hover:bg-muted" data-testid="calendar-today">
            {t('checkInCalendar.today')}
          </button>
        </div>
      </div>
      <div className="grid grid-cols-7 gap-1.5 text-center text-xs text-muted-foreground">
        {weekdayNames.map((w, i) => (
          <div key={i}>{w}</div>
        ))}
      </div>
      <div className="grid grid-cols-7 gap-1.5">
        {days.map((cell) => (
          <DayCell key={cell.date} cell={cell} onClick={onCheckInClick} />
        ))}
      </div>
      <Legend />
    </div>
  );
}

function DayCell({ cell, onClick }: { cell: CalendarDay; onClick?: Props['onCheckInClick'] }) {
  const mark = cellMark(cell);
  const tierStyle = mark?.kind === 'checkIn' && mark.tier ? CHECK_IN_TIER_STYLES[mark.tier] : mark?.kind === 'protected' ? PROTECTED_STYLE : '';
  return (
    <button
      type="button"
      disabled={!cell.isCurrentMonth}
      onClick={() => onClick?.(cell.date, cell.checkIn)}
      data-testid={cell.isCurrentMonth ? `day-${cell.date}` : undefined}
      data-mark={mark ? (mark.kind === 'checkIn' ? mark.tier ?? 'valid' : 'protected') : undefined}
      className={cn(
        'relative flex h-11 items-center justify-center rounded-lg border border-transparent text-sm transition-colors',
        cell.isCurrentMonth ? 'hover:border-border' : 'cursor-default opacity-30',
        cell.isToday && 'ring-2 ring-primary/50',
        tierStyle,
      )}
    >
      <span className={cn('font-medium', mark?.kind === 'checkIn' && mark.tier === 'perfect' && 'text-primary-foreground')}>{cell.day}</span>
      {mark && (
        <CheckInTierIcon
          tier={mark.kind === 'checkIn' ? mark.tier : null}
          isProtected={mark.kind === 'protected'}
          className="absolute bottom-0.5 left-1/2 h-2.5 w-2.5 -translate-x-1/2"
        />
      )}
    </button>
  );
}

function Legend() {
  const { t } = useTranslation();
  const items: { label: string; swatch: string; icon?: 'star' | 'shield' }[] = [
    { label: t('checkInCalendar.tierBasic'), swatch: CHECK_IN_TIER_STYLES.basic },
    { label: t('checkInCalendar.tierStandard'), swatch: CHECK_IN_TIER_STYLES.standard },
    { label: t('checkInCalendar.tierQuality'), swatch: CHECK_IN_TIER_STYLES.quality },
    { label: t('checkInCalendar.tierPerfect'), swatch: CHECK_IN_TIER_STYLES.perfect, icon: 'star' },
    { label: t('checkInCalendar.tierProtected'), swatch: PROTECTED_STYLE, icon: 'shield' },
  ];
  return (
    <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-xs text-muted-foreground">
      {items.map((item) => (
        <span key={item.label} className="flex items-center gap-1.5">
          <span className={cn('flex h-3.5 w-3.5 items-center justify-center rounded border', item.swatch)}>
            {item.icon === 'star' && <Star className="h-2.5 w-2.5" />}
            {item.icon === 'shield' && <Shield className="h-2.5 w-2.5" />}
          </span>
          {item.label}
        </span>
      ))}
    </div>
  );
}
