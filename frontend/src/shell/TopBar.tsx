import { addDays, format, isSameDay } from 'date-fns';
import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { dateLocale } from '@/i18n';
import { useBeat } from '@/lib/beat';
import { formatClock } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';
import { TopBarSync } from '@/sync/TopBarSync';

export function TopBar() {
  const { t } = useTranslation();
  const s = useUiStore();
  const liveDot = useBeat<HTMLSpanElement>();
  const showStepper = s.currentView === 'dashboard' || s.currentView === 'timeline';
  const isToday = isSameDay(s.selectedDate, new Date());
  return (
    <header data-testid="topbar" className="flex h-16 shrink-0 items-center gap-4 border-b border-border/50 px-6">
      <div className="inline-flex items-center gap-2 rounded-full border border-border/60 bg-card/60 px-3 py-1 text-sm">
        <span ref={liveDot} className="h-2 w-2 rounded-full bg-primary" />
        <span data-testid="view-title">{t(`nav.${s.currentView}`)}</span>
      </div>
      {showStepper && (
        <div className="flex items-center gap-2 text-sm">
          <button type="button" aria-label={t('a11y.previousDay')} onClick={() => s.setSelectedDate(addDays(s.selectedDate, -1))} className="rounded-lg p-1 hover:bg-muted/60">
            <ChevronLeft className="h-4 w-4" />
          </button>
          <span className="inline-flex items-center gap-1.5">
            <CalendarDays className="h-4 w-4 text-muted-foreground" />
            {format(s.selectedDate, t('common.dateFormat'), { locale: dateLocale(s.language) })}
          </span>
          <button
            type="button"
            aria-label={t('a11y.nextDay')}
            disabled={isToday}
            onClick={() => !isToday && s.setSelectedDate(addDays(s.selectedDate, 1))}
            className="rounded-lg p-1 hover:bg-muted/60 disabled:opacity-40"
          >
            <ChevronRight className="h-4 w-4" />
          </button>
          {!isToday && (
            <button type="button" onClick={() => s.setSelectedDate(new Date())} className="rounded-lg border border-border/60 px-2 py-0.5 text-xs">
              {t('topbar.today')}
            </button>
          )}
        </div>
      )}
      <div className="ml-auto flex items-center gap-4 text-sm">
        <TopBarSync />
        <span className="text-muted-foreground">
          {t('topbar.totalDuration')} <span className="font-semibold text-foreground">{formatClock(s.trackingStatus.todayTotalSec)}</span>
        </span>
        <span className="text-muted-foreground">
          {t('topbar.focus')} <span className="font-semibold text-primary">{formatClock(s.trackingStatus.todayFocusSec)}</span>
        </span>
      </div>
    </header>
  );
}
