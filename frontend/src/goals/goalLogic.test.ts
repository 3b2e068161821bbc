import { beforeAll, describe, expect, it } from 'vitest';
import i18n from '@/i18n';
import {
  buildGoal,
  computeSuggestion,
  currentText,
  goalPercent,
  suggestionFromMeasures,
  suggestionText,
  targetOutOfRange,
  targetText,
} from './goalLogic';
import type { GoalWithProgress } from './types';

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options ?? {}) as string;

beforeAll(async () => {
  await i18n.changeLanguage('en-US');
});

function goal(targetValue: number, currentValue: number | null, extra: Partial<GoalWithProgress> = {}): GoalWithProgress {
  return {
    goalId: 'g1', goalType: 'daily_focus', name: 'Deep work', targetValue, targetUnit: 'seconds', categoryId: null,
    isLimit: false, enabled: true, createdAt: '2026-03-01T08:00:00Z', updatedAt: '2026-03-01T08:00:00Z',
    progress: currentValue === null ? null : {
      id: 'g1_2026-03-01', goalId: 'g1', date: '2026-03-01', currentValue, targetValue, completed: false, completedAt: null,
    },
    ...extra,
  };
}

describe('goal card figures', () => {
  it.each([
    ['halfway and more', goal(7200, 5400), 75, '1h 30m', '2h'],
    ['no progress yet', goal(7200, null), 0, '0', '2h'],
    ['over a limit stays full', goal(7200, 10800, { isLimit: true }), 100, '3h', '2h'],
    ['zero seconds read as minutes', goal(1800, 0), 0, '0m', '30m'],
    ['zero target is full, not NaN', goal(0, 0), 100, '0m', '0m'],
    ['negative target is full, not negative', goal(-3600, 1200), 100, '20m', '0m'],
    ['percent goal', goal(70, 79.6, { targetUnit: 'percent' }), 100, '80%', '70%'],
  ])('%s', (_label, g, percent, current, target) => {
    expect(goalPercent(g)).toBe(percent);
    expect(currentText(g, t)).toBe(current);
    expect(targetText(g, t)).toBe(target);
  });
});

describe('building a goal from the dialog', () => {
  const now = new Date('2026-03-01T08:00:00.123Z');

  it.each([
    ['daily_focus', '1.1', 3960, 'seconds', false, null],
    ['daily_active', '1.5', 5400, 'seconds', false, null],
    ['category_limit', '2', 7200, 'seconds', true, 'cat_comm'],
    ['category_target', '2', 7200, 'seconds', false, 'cat_dev'],
    ['efficiency', '70.9', 70, 'percent', false, null],
    ['category_limit', '0', 0, 'seconds', true, 'cat_media'],
  ] as const)('%s typed %s', (type, typed, value, unit, isLimit, categoryId) => {
    const g = buildGoal(type, 'Name', typed, now, 'id-1', categoryId ?? 'ignored');
    expect(g).toEqual({
      goalId: 'id-1', goalType: type, name: 'Name', targetValue: value, targetUnit: unit, categoryId,
      isLimit, enabled: true, createdAt: '2026-03-01T08:00:00.123Z', updatedAt: '2026-03-01T08:00:00.123Z',
    });
  });

  it('builds nothing without a name or a usable target', () => {
    expect(buildGoal('daily_focus', '', '2', now, 'x')).toBeNull();
    expect(buildGoal('daily_focus', 'A', '', now, 'x')).toBeNull();
    expect(buildGoal('daily_focus', 'A', 'abc', now, 'x')).toBeNull();
    expect(buildGoal('category_limit', 'A', '2', now, 'x')).toBeNull();
    expect(buildGoal('category_target', 'A', '2', now, 'x', '')).toBeNull();
    expect(buildGoal('daily_focus', 'x'.repeat(257), '2', now, 'x')).toBeNull();
  });

  // The native side refuses a negative target and one past a day or past 100
  // percent; the dialog says so instead of sending it. A target of 0 is sent.
  it.each([
    ['daily_focus', '0', false], ['category_limit', '0', false], ['daily_focus', '-1', true],
    ['daily_focus', '-0.0001', false], ['daily_focus', '-0.001', true],
    ['daily_focus', '0.001', false], ['daily_active', '24', false], ['daily_active', '24.001', true],
    ['efficiency', '0', false], ['efficiency', '0.9', false], ['efficiency', '-1', true],
    ['efficiency', '100.9', false], ['efficiency', '101', true],
    ['daily_focus', 'abc', false], ['daily_focus', ' ', false],
  ] as const)('%s target %s is out of range: %s', (type, typed, out) => {
    expect(targetOutOfRange(type, typed)).toBe(out);
    if (out) expect(buildGoal(type, 'A', typed, now, 'x')).toBeNull();
  });
});

describe('target suggestion', () => {
  const h = 3600;

  it('takes the median of usable days plus a tenth', () => {
    expect(suggestionFromMeasures('daily_focus', [2 * h, 3 * h, 4 * h, 5 * h, 0, 0, 0])).toEqual({ hours: 3.9, basis: 'history', days: 4 });
    expect(suggestionFromMeasures('daily_active', [h, 2 * h, 15 * h, 3 * h])).toEqual({ hours: 2.2, basis: 'history', days: 3 });
    expect(suggestionFromMeasures('daily_focus', [60, 60, 60])).toEqual({ hours: 0.5, basis: 'history', days: 3 });
  });

  it('falls back to the type default with fewer than three usable days', () => {
    expect(suggestionFromMeasures('daily_focus', [2 * h, 15 * h, 0, 3 * h])).toEqual({ hours: 3, basis: 'template', days: 0 });
    expect(suggestionFromMeasures('daily_active', [])).toEqual({ hours: 6, basis: 'template', days: 0 });
    expect(suggestionFromMeasures('category_limit', [])).toMatchObject({ hours: 2 });
  });

  it('reads the seven previous local days, skips failed ones and uses the measure of the type', async () => {
    const asked: string[] = [];
    const fetchDay = async (date: string) => {
      asked.push(date);
      if (date === '2026-03-09') throw 'day failed';
      return { date, totalActiveSec: 4 * h, focusSec: 2 * h };
    };
    const now = new Date(2026, 2, 10, 9, 0, 0);
    expect(await computeSuggestion('daily_focus', now, fetchDay)).toEqual({ hours: 2.2, basis: 'history', days: 6 });
    expect(asked).toEqual(['2026-03-09', '2026-03-08', '2026-03-07', '2026-03-06', '2026-03-05', '2026-03-04', '2026-03-03']);
    expect(await computeSuggestion('category_limit', now, fetchDay)).toMatchObject({ hours: 4.4 });
    expect(await computeSuggestion('efficiency', now, fetchDay)).toBeNull();
  });

  it('writes the built-in link texts', () => {
    expect(suggestionText({ hours: 3.9, basis: 'history', days: 4 }, t)).toBe('💡 根据近 4 天数据，建议设为 3.9 小时（点击应用）');
    expect(suggestionText({ hours: 3, basis: 'template', days: 0 }, t)).toBe('💡 建议从 3 小时开始（点击应用）');
  });
});
