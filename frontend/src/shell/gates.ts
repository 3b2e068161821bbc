import type { AuthStatus } from '@/stores/auth';

export type OnboardingState = 'unread' | 'done' | 'pending';
export type Gate = 'loading' | 'onboarding' | 'login' | 'frame';

/** What the window shows: the first gate that applies. */
export function decideGate(networkChecked: boolean, onboarding: OnboardingState, auth: AuthStatus): Gate {
  if (!networkChecked || onboarding === 'unread') return 'loading';
  if (onboarding === 'pending') return 'onboarding';
  if (auth === 'unknown' || auth === 'checking') return 'loading';
  if (auth !== 'authenticated') return 'login';
  return 'frame';
}

export const NAVIGATE_ROUTES: Readonly<Record<string, 'profile' | 'dashboard' | 'settings' | 'login' | 'focus'>> = {
  '/profile': 'profile',
  '/dashboard': 'dashboard',
  '/settings': 'settings',
  '/login': 'login',
  '/focus': 'focus',
};

export function routeToView(route: unknown) {
  return typeof route === 'string' && Object.hasOwn(NAVIGATE_ROUTES, route) ? NAVIGATE_ROUTES[route] : undefined;
}
