import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import {
  AppWindow, ChevronDown, ChevronUp, ChevronsLeft, Clock, FileText, Grid3x3, Languages, LayoutDashboard, Moon, Settings, Sun, Target, Timer, Trophy, User,
  type LucideIcon,
} from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Tip } from '@/components/ui/tooltip';
import { useBeat } from '@/lib/beat';
import { cn, formatDuration } from '@/lib/utils';
import { useUiStore, type ViewKey } from '@/stores/ui';

export const NAV_ENTRIES: { key: ViewKey; label: string; icon: LucideIcon }[] = [
  { key: 'dashboard', label: 'nav.dashboard', icon: LayoutDashboard },
  { key: 'focus', label: 'nav.focus', icon: Timer },
  { key: 'timeline', label: 'nav.timeline', icon: Clock },
  { key: 'heatmap', label: 'nav.heatmap', icon: Grid3x3 },
  { key: 'apps', label: 'nav.apps', icon: AppWindow },
  { key: 'goals', label: 'nav.goals', icon: Target },
  { key: 'achievements', label: 'nav.achievements', icon: Trophy },
  { key: 'reports', label: 'nav.reports', icon: FileText },
  { key: 'profile', label: 'nav.profile', icon: User },
];

export const SIDEBAR_COLLAPSED = 82;
export const SIDEBAR_DEFAULT = 288;
export const SIDEBAR_MIN = 200;
export const SIDEBAR_MAX = 400;

export function efficiencyText(totalSec: number, focusSec: number): string {
  return totalSec > 0 ? `${Math.round((focusSec / totalSec) * 100)}%` : '—';
}

/** The edge of the scrolled entries with more of them beyond it: faded, with a button that scrolls there. */
function NavCue({ edge, onClick, label }: { edge: 'top' | 'bottom'; onClick: () => void; label: string }) {
  const Icon = edge === 'top' ? ChevronUp : ChevronDown;
  return (
    <div
      className={cn(
        'pointer-events-none absolute inset-x-0 flex h-8 justify-center from-card to-transparent',
        edge === 'top' ? 'top-0 items-start bg-gradient-to-b' : 'bottom-0 items-end bg-gradient-to-t',
      )}
    >
      <button
        type="button"
        onClick={onClick}
        aria-label={label}
        data-testid={`sidebar-more-${edge === 'top' ? 'above' : 'below'}`}
        className="pointer-events-auto flex h-5 w-10 items-center justify-center rounded-full border border-border/60 bg-card text-muted-foreground hover:text-foreground"
      >
        <Icon className="h-3.5 w-3.5" />
      </button>
    </div>
  );
}

export function Sidebar() {
  const { t } = useTranslation();
  const s = useUiStore();
  const collapsed = s.sidebarCollapsed;
  const trackingDot = useBeat<HTMLSpanElement>();
  const [width, setWidth] = useState(SIDEBAR_DEFAULT);
  const [dragging, setDragging] = useState(false);
  const ref = useRef<HTMLElement>(null);
  const navRef = useRef<HTMLElement>(null);
  const [navCut, setNavCut] = useState({ above: false, below: false });
  const measureNav = useCallback(() => {
    const nav = navRef.current;
    if (!nav) return;
    const above = nav.scrollTop > 1;
    const below = nav.scrollTop + nav.clientHeight < nav.scrollHeight - 1;
    setNavCut((cut) => (cut.above === above && cut.below === below ? cut : { above, below }));
  }, []);
  const scrollNav = (direction: number) => {
    const nav = navRef.current;
    if (nav) nav.scrollBy({ top: direction * nav.clientHeight * 0.8, behavior: 'smooth' });
  };
  useLayoutEffect(() => {
    measureNav();
    const nav = navRef.current;
    if (!nav || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measureNav);
    observer.observe(nav);
    return () => observer.disconnect();
  }, [measureNav, collapsed]);
  const total = s.trackingStatus.todayTotalSec ?? 0;
  const focus = s.trackingStatus.todayFocusSec ?? 0;

  useEffect(() => {
    if (!dragging) return;
    const move = (e: MouseEvent) => {
      const left = ref.current?.getBoundingClientRect().left ?? 0;
      const next = e.clientX - left;
      if (next >= SIDEBAR_MIN && next <= SIDEBAR_MAX) setWidth(next);
    };
    const up = () => setDragging(false);
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
    return () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
    };
  }, [dragging]);

  const settingsEntry = (
    <button
      type="button"
      data-testid="nav-settings"
      aria-label={t('nav.settings')}
      onClick={() => {
        s.setSettingsTab('account');
        s.setCurrentView('settings');
      }}
      className={cn(
        'mt-auto flex shrink-0 items-center gap-3 rounded-xl px-3 py-2 text-sm text-muted-foreground hover:bg-muted/50 hover:text-foreground short:py-1',
        s.currentView === 'settings' && 'bg-primary/15 text-primary',
        collapsed && 'h-11 w-11 justify-center px-0',
      )}
    >
      <Settings className="h-4 w-4 shrink-0" />
      {!collapsed && <span>{t('nav.settings')}</span>}
    </button>
  );

  const iconButton = (label: string, onClick: () => void, icon: ReactNode, testId: string) => (
    <Tip label={label}>
      <button
        type="button"
        aria-label={label}
        data-testid={testId}
        onClick={onClick}
        className="flex h-10 w-10 items-center justify-center rounded-full border border-border/60 bg-card/60 text-muted-foreground hover:text-foreground short:h-8 short:w-8"
      >
        {icon}
      </button>
    </Tip>
  );

  return (
    <aside
      ref={ref}
      data-testid="sidebar"
      className={cn('surface relative m-3 mr-0 flex shrink-0 flex-col gap-4 p-4 short:gap-2', !dragging && 'transition-[width] duration-300 ease-out')}
      style={{ width: collapsed ? SIDEBAR_COLLAPSED : width }}
    >
      <div className="flex shrink-0 items-center gap-3">
        <div className="relative h-12 w-12 shrink-0">
          <img src="/logo.png" alt="Dayweaver" className="h-12 w-12 rounded-xl" />
          {s.trackingStatus.isTracking && (
            <span ref={trackingDot} className="absolute -right-0.5 -top-0.5 h-2.5 w-2.5 rounded-full bg-primary" />
          )}
        </div>
        {!collapsed && <span className="text-xs uppercase tracking-[0.3em] text-muted-foreground">Dayweaver</span>}
      </div>

      {!collapsed && (
        <div className="shrink-0 rounded-2xl border border-border/50 bg-background/40 p-3 short:p-2">
          <div className="flex items-baseline justify-between text-sm">
            <span className="text-muted-foreground">{t('common.today')}</span>
            <span className="font-semibold" data-testid="today-total">{formatDuration(total)}</span>
          </div>
          <div className="mt-2 grid grid-cols-2 gap-2 text-xs short:mt-1">
            <div className="rounded-xl bg-muted/50 p-2 short:flex short:items-baseline short:justify-between short:gap-1 short:px-2 short:py-1">
              <div className="text-muted-foreground">{t('common.focus')}</div>
              <div className="font-semibold">{formatDuration(focus)}</div>
            </div>
            <div className="rounded-xl bg-muted/50 p-2 short:flex short:items-baseline short:justify-between short:gap-1 short:px-2 short:py-1">
              <div className="text-muted-foreground">{t('common.efficiency')}</div>
              <div className="font-semibold">{efficiencyText(total, focus)}</div>
            </div>
          </div>
        </div>
      )}

      {/* In a window lower than the smallest one the entries scroll, so the controls and settings
          below stay in reach; a marker at the cut edge says that more entries lie there. */}
      <div className="relative flex min-h-0 flex-col">
      <nav ref={navRef} onScroll={measureNav} data-testid="sidebar-nav" className="-mx-1 flex min-h-0 flex-col gap-1 overflow-y-auto px-1 short:gap-0.5">
        {NAV_ENTRIES.map(({ key, label, icon: Icon }) => {
          const active = s.currentView === key;
          const button = (
            <button
              key={key}
              type="button"
              data-testid={`nav-${key}`}
              aria-label={t(label)}
              onClick={() => s.setCurrentView(key)}
              className={cn(
                'flex shrink-0 items-center gap-3 rounded-xl px-3 py-2 text-sm text-muted-foreground hover:bg-muted/50 hover:text-foreground short:py-1',
                active && 'bg-primary/15 text-primary',
                collapsed && 'h-11 w-11 justify-center px-0 short:h-9 short:w-9 short:py-0',
              )}
            >
              <Icon className="h-4 w-4 shrink-0" />
              {!collapsed && <span>{t(label)}</span>}
            </button>
          );
          return collapsed ? (
            <Tip key={key} label={t(label)}>
              {button}
            </Tip>
          ) : (
            button
          );
        })}
      </nav>
      {navCut.above && <NavCue edge="top" onClick={() => scrollNav(-1)} label={t('nav.moreAbove')} />}
      {navCut.below && <NavCue edge="bottom" onClick={() => scrollNav(1)} label={t('nav.moreBelow')} />}
      </div>

      <div className="shrink-0 border-t border-border/50" />

      <div className={cn('flex shrink-0 gap-2', collapsed && 'flex-col items-center')}>
        {iconButton(
          s.theme === 'dark' ? t('nav.switchToLight') : t('nav.switchToDark'),
          () => s.setTheme(s.theme === 'dark' ? 'light' : 'dark'),
          s.theme === 'dark' ? <Sun className="h-4 w-4" /> : <Moon className="h-4 w-4" />,
          'toggle-theme',
        )}
        {iconButton(
          collapsed ? t('nav.expandSidebar') : t('nav.collapseSidebar'),
          s.toggleSidebar,
          <ChevronsLeft className={cn('h-4 w-4 transition-transform', collapsed && 'rotate-180')} />,
          'toggle-sidebar',
        )}
        {iconButton(
          t('nav.switchLanguage'),
          () => s.setLanguage(s.language === 'zh-CN' ? 'en-US' : 'zh-CN'),
          <Languages className="h-4 w-4" />,
          'toggle-language',
        )}
      </div>

      {collapsed ? (
        <Tip label={t('nav.settings')} className="mt-auto shrink-0">
          {settingsEntry}
        </Tip>
      ) : (
        settingsEntry
      )}

      {!collapsed && (
        <div
          data-testid="sidebar-resize"
          className="group absolute -right-0.5 top-0 h-full w-1 cursor-col-resize"
          onMouseDown={(e) => {
            e.preventDefault();
            setDragging(true);
          }}
        >
          <div className={cn('mx-auto h-full w-px bg-primary opacity-0 group-hover:opacity-50', dragging && 'opacity-100')} />
        </div>
      )}
    </aside>
  );
}
