import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { invoke, listen } from '@/lib/bridge';
import { customForeground } from '@/lib/color';
import { useAuthStore } from '@/stores/auth';
import { useUiStore } from '@/stores/ui';
import { OnboardingFlow } from '@/onboarding/OnboardingFlow';
import { LoginPage } from '@/account/LoginPage';
import { ErrorBoundary } from './ErrorBoundary';
import { decideGate, routeToView, type OnboardingState } from './gates';
import { LoadingScreen } from './LoadingScreen';
import { NetworkNotice } from './NetworkNotice';
import { Sidebar } from './Sidebar';
import { TopBar } from './TopBar';
import { UpdateBanner } from './UpdateBanner';
import { useNetworkStatus } from './useNetworkStatus';
import { useTrayLabels } from './useTrayLabels';
import { viewFor } from './views';
import { THEME_APPLIED_EVENT } from '@/components/charts/chartTheme';
import { InterceptOverlay } from '@/focus/InterceptOverlay';
import { MilestoneCelebration } from '@/goals/MilestoneCelebration';
import { ACHIEVEMENT_BADGES } from '@/achievements/badges';
import { AchievementCelebration } from '@/notifications/AchievementCelebration';
import { AchievementToasts } from '@/notifications/AchievementToasts';
import { DailySummaryStrip } from '@/notifications/DailySummaryStrip';
import { useNotificationChecks } from '@/notifications/useNotificationChecks';

/** Writes the theme attributes and, for a custom colour, the primary tokens onto the root element. */
export function applyTheme(root: HTMLElement, theme: string, themeColor: string, customThemeColor: string): void {
  root.setAttribute('data-theme', theme);
  root.setAttribute('data-color', themeColor);
  if (themeColor === 'custom') {
    root.style.setProperty('--primary', customThemeColor);
    root.style.setProperty('--ring', customThemeColor);
    root.style.setProperty('--primary-foreground', customForeground(customThemeColor));
  } else {
    root.style.removeProperty('--primary');
    root.style.removeProperty('--ring');
    root.style.removeProperty('--primary-foreground');
  }
  window.dispatchEvent(new Event(THEME_APPLIED_EVENT));
}

function Frame({ issue, checking, retry }: { issue?: string; checking: boolean; retry: () => void }) {
  const currentView = useUiStore((s) => s.currentView);
  const View = viewFor(currentView);
  // The views share one scrolling area: each opens at its top, not where the last one was left.
  const main = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    if (!main.current) return;
    main.current.scrollTop = 0;
    main.current.scrollLeft = 0;
  }, [currentView]);
  return (
    <ErrorBoundary>
      <div data-testid="app-frame" className="relative flex h-screen w-full flex-col overflow-hidden">
        <div className="pointer-events-none absolute -right-32 -top-32 h-96 w-96 rounded-full bg-primary/15 blur-3xl" />
        <div className="pointer-events-none absolute -left-32 top-1/3 h-96 w-96 rounded-full bg-accent/10 blur-3xl" />
        <UpdateBanner />
        <div className="relative flex min-h-0 w-full flex-1">
          <Sidebar />
          <div className="flex min-w-0 flex-1 flex-col">
            <TopBar />
            <DailySummaryStrip />
            {issue && <NetworkNotice issue={issue} checking={checking} onRetry={retry} variant="banner" />}
            <main ref={main} className="flex-1 overflow-y-auto">
              <View key={currentView} />
            </main>
          </div>
        </div>
        <InterceptOverlay />
        <MilestoneCelebration />
        <AchievementToasts />
        <AchievementCelebration badges={ACHIEVEMENT_BADGES} />
      </div>
    </ErrorBoundary>
  );
}

export function AppRoot() {
  const network = useNetworkStatus();
  const [onboarding, setOnboarding] = useState<OnboardingState>('unread');
  const authStatus = useAuthStore((s) => s.status);
  const theme = useUiStore((s) => s.theme);
  const themeColor = useUiStore((s) => s.themeColor);
  const customThemeColor = useUiStore((s) => s.customThemeColor);
  useTrayLabels();
  useNotificationChecks();

  useEffect(() => {
    invoke<number>('refresh_missing_icons')
      .then((n) => {
        if (n > 0) console.info(`[icons] backfilled ${n} missing app icon(s)`);
      })
      .catch((e) => console.warn('refresh_missing_icons failed:', e));
  }, []);

  useEffect(() => {
    applyTheme(document.documentElement, theme, themeColor, customThemeColor);
  }, [theme, themeColor, customThemeColor]);

  useEffect(() => {
    void useAuthStore.getState().initialize();
    invoke<string | null>('get_kv_setting', { key: 'onboarding_completed' })
      .then((v) => setOnboarding(v !== null && v !== undefined ? 'done' : 'pending'))
      .catch(() => setOnboarding('pending'));
    invoke('check_streak_break').catch((e) => console.error('check_streak_break failed:', e));
    let unlisten: (() => void | Promise<void>) | null = null;
    let alive = true;
    void listen<string>('navigate', (route) => {
      const view = routeToView(route);
      if (view) useUiStore.getState().setCurrentView(view);
    }).then((u) => {
      if (alive) unlisten = u;
      else void u();
    });
    return () => {
      alive = false;
      if (unlisten) void unlisten();
    };
  }, []);

  const gate = decideGate(network.checked, onboarding, authStatus);
  const networkProps = {
    networkIssue: network.issue,
    retryingNetwork: network.checking,
    onRetryNetworkCheck: network.retry,
  };
  switch (gate) {
    case 'loading':
      return <LoadingScreen {...networkProps} />;
    case 'onboarding':
      return <OnboardingFlow onComplete={() => setOnboarding('done')} />;
    case 'login':
      return <LoginPage {...networkProps} />;
    default:
      return <Frame issue={network.issue} checking={network.checking} retry={network.retry} />;
  }
}
