import { describe, expect, it } from 'vitest';
import { achievementCounters, entriesOf, isNewUnlock, seasonStatus } from './logic';
import { entry } from './testFixtures';

describe('achievementCounters', () => {
  it('leaves hidden locked entries out of the visible count and counts them once unlocked', () => {
    const hiddenLocked = entry({ achievementId: 'h', category: 'hidden', hidden: true });
    const base = [entry({ unlocked: true, points: 20 }), entry({ achievementId: 'b' }), hiddenLocked];
    expect(achievementCounters(base)).toEqual({ unlocked: 1, visible: 2, points: 20, completion: 50 });
    expect(entriesOf(base, 'hidden')).toEqual([]);
    const opened = [...base.slice(0, 2), { ...hiddenLocked, unlocked: true, points: 50 }];
    expect(achievementCounters(opened)).toEqual({ unlocked: 2, visible: 3, points: 70, completion: 67 });
    expect(entriesOf(opened, 'hidden').map((a) => a.achievementId)).toEqual(['h']);
  });

  it.each([
    [3, 79, 4],
    [1, 8, 13],
    [1, 200, 1],
    [0, 0, 0],
  ])('%i of %i visible unlocked reads %i%%', (u, v, pct) => {
    const list = Array.from({ length: v }, (_, i) => entry({ achievementId: `a${i}`, unlocked: i < u }));
    expect(achievementCounters(list).completion).toBe(pct);
  });
});

describe('seasonStatus', () => {
  const spring = { startDate: '03-01', endDate: '03-31' };
  const at = (m: number, d: number, h = 12) => new Date(2026, m - 1, d, h);
  it.each([
    ['before the last day', spring, false, at(3, 30), { status: 'active', daysLeft: 1 }],
    ['on the last day', spring, false, at(3, 31), { status: 'active', daysLeft: 0 }],
    ['after the window, locked', spring, false, at(4, 1), { status: 'expired' }],
    ['after the window, unlocked', spring, true, at(4, 1), { status: 'none' }],
    ['wrapping window in December', { startDate: '12-20', endDate: '01-05' }, false, at(12, 25, 0), { status: 'active', daysLeft: 11 }],
    ['wrapping window in January', { startDate: '12-20', endDate: '01-05' }, false, at(1, 3), { status: 'active', daysLeft: 2 }],
    ['wrapping window after its end', { startDate: '12-20', endDate: '01-05' }, false, at(1, 6), { status: 'expired' }],
  ])('%s', (_, window, unlocked, now, want) => {
    expect(seasonStatus({ ...window, unlocked }, now)).toEqual(want);
  });

  it('is null without a complete window', () => {
    expect(seasonStatus({ startDate: '03-01', endDate: '', unlocked: false }, at(3, 2))).toBeNull();
    expect(seasonStatus({ startDate: null, endDate: null, unlocked: false }, at(3, 2))).toBeNull();
  });
});

describe('isNewUnlock', () => {
  const now = new Date('2026-05-02T12:00:00Z');
  it.each([
    ['2026-05-01T13:00:00Z', true, true],
    ['2026-05-01T11:00:00Z', true, false],
    ['2026-05-01T13:00:00Z', false, false],
    ['not a time', true, false],
  ])('unlocked at %s (unlocked %s) is new: %s', (unlockedAt, unlocked, want) => {
    expect(isNewUnlock({ unlocked, unlockedAt }, now)).toBe(want);
  });
});
