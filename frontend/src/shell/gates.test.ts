import { describe, expect, it } from 'vitest';
import { decideGate, routeToView } from './gates';

describe('start gates', () => {
  it.each([
    [false, 'done', 'authenticated', 'loading'],
    [true, 'unread', 'authenticated', 'loading'],
    [true, 'pending', 'unknown', 'onboarding'],
    [true, 'pending', 'authenticated', 'onboarding'],
    [true, 'done', 'unknown', 'loading'],
    [true, 'done', 'checking', 'loading'],
    [true, 'done', 'unauthenticated', 'login'],
    [true, 'done', 'authenticated', 'frame'],
  ] as const)('checked=%s onboarding=%s auth=%s shows %s', (checked, onboarding, auth, gate) => {
    expect(decideGate(checked, onboarding, auth)).toBe(gate);
  });

  it.each([
    ['/focus', 'focus'],
    ['/profile', 'profile'],
    ['/login', 'login'],
    ['/dashboard', 'dashboard'],
    ['/settings', 'settings'],
    ['/timeline', undefined],
    ['focus', undefined],
    ['/toString', undefined],
    [42, undefined],
  ])('navigate %s opens %s', (route, view) => {
    expect(routeToView(route)).toBe(view);
  });
});
