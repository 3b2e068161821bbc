import { useEffect, useRef, useState, type ReactNode } from 'react';
import {
  AppWindow, ChevronsLeft, Clock, FileText, Grid3x3, Languages, LayoutDashboard, Moon, Settings, Sun, Target, Timer, Trophy, User,
  type LucideIcon,
} from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Tip } from '@/components/ui/tooltip';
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

export function Sidebar() {
  const { t } = useTranslation();
  const s = useUiStore();
  const collapsed = s.sidebarCollapsed;
  const [width, setWidth] = useState(SIDEBAR_DEFAULT);
  const [dragging, setDragging] = useState(false);
  const ref = useRef<HTMLElement>(null);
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

  const iconButton = (label: string, onClick: () => void, icon: ReactNode, testId: string) => (
    <Tip label={label}>
      <button
        type="button"
        aria-label={label}
        data-testid={testId}
        onClick={onClick}
        className="flex h-10 w-10 items-center justify-center rounded-full border border-border/60 bg-card/60 text-muted-foreground hover:text-foreground"
      >
        {icon}
      </button>
    </Tip>
  );

  return (
    <aside
      ref={ref}
      data-testid="sidebar"
      className={cn('surface relative m-3 mr-0 flex shrink-0 flex-col gap-4 p-4', !dragging && 'transition-[width] duration-300 ease-out')}
      style={{ width: collapsed ? SIDEBAR_COLLAPSED : width }}
    >
      <div className="flex shrink-0 items-center gap-3">
        <div className="relative h-12 w-12 shrink-0">
          <img src="/logo.png" alt="Dayweaver" className="h-12 w-12 rounded-xl" />
          {s.trackingStatus.isTracking && (
            <span className="absolute -right-0.5 -top-0.5 h-2.5 w-2.5 animate-pulse rounded-full bg-primary" />
          )}
        </div>
        {!collapsed && <span className="text-xs uppercase tracking-[0.3em] text-muted-foreground">Dayweaver</span>}
      </div>

      {!collapsed && (
        <div className="shrink-0 rounded-2xl border border-border/50 bg-background/40 p-3">
          <div className="flex items-baseline justify-between text-sm">
            <span className="text-muted-foreground">{t('common.today')}</span>
            <span className="font-semibold" data-testid="today-total">{formatDuration(total)}</span>
          </div>
          <div className="mt-2 grid grid-cols-2 gap-2 text-xs">
            <div className="rounded-xl bg-muted/50 p-2">
              <div className="text-muted-foreground">{t('common.focus')}</div>
              <div className="font-semibold">{formatDuration(focus)}</div>
            </div>
            <div className="rounded-xl bg-muted/50 p-2">
              <div className="text-muted-foreground">{t('common.efficiency')}</div>
              <div className="font-semibold">{efficiencyText(total, focus)}</div>
            </div>
          </div>
        </div>
      )}

      {/* In a low window the entries scroll, so the controls and settings below stay in reach. */}
      <nav className="-mx-1 flex min-h-0 flex-col gap-1 overflow-y-auto px-1">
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
                'flex items-center gap-3 rounded-xl px-3 py-2 text-sm text-muted-foreground hover:bg-muted/50 hover:text-foreground',
                active && 'bg-primary/15 text-primary',
                collapsed && 'h-11 w-11 justify-center px-0',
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

      <button
        type="button"
        data-testid="nav-settings"
        aria-label={t('nav.settings')}
        onClick={() => {
          s.setSettingsTab('account');
          s.setCurrentView('settings');
        }}
        className={cn(
          'mt-auto flex shrink-0 items-center gap-3 rounded-xl px-3 py-2 text-sm text-muted-foreground hover:bg-muted/50 hover:text-foreground',
          s.currentView === 'settings' && 'bg-primary/15 text-primary',
          collapsed && 'h-11 w-11 justify-center px-0',
        )}
      >
        <Settings className="h-4 w-4 shrink-0" />
        {!collapsed && <span>{t('nav.settings')}</span>}
      </button>

      {!collapsed && (
        <div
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
