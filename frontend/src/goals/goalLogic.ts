import { subDays } from 'date-fns';
import { Clock, Target, TrendingUp, type LucideIcon } from 'lucide-react';
import { localDateText } from '@/lib/utils';
import type { DaySummaryTotals, Goal, GoalType, GoalWithProgress } from './types';

type Translate = (key: string, options?: Record<string, unknown>) => string;

export interface GoalTypeInfo {
  type: GoalType;
  icon: LucideIcon;
  labelKey: string;
  unitKey: string;
}

/** The goal types in the order the creation dialog offers them. */
export const GOAL_TYPES: readonly GoalTypeInfo[] = [
  { type: 'daily_focus', icon: Target, labelKey: 'goals.dailyFocus', unitKey: 'goals.unitHour' },
  { type: 'daily_active', icon: Clock, labelKey: 'goals.dailyActive', unitKey: 'goals.unitHour' },
  { type: 'category_limit', icon: TrendingUp, labelKey: 'goals.categoryLimit', unitKey: 'goals.unitHour' },
  { type: 'category_target', icon: Target, labelKey: 'goals.categoryTarget', unitKey: 'goals.unitHour' },
  { type: 'efficiency', icon: TrendingUp, labelKey: 'goals.efficiencyGoal', unitKey: 'goals.unitPercent' },
];

export function goalTypeInfo(type: string): GoalTypeInfo {
  return GOAL_TYPES.find((g) => g.type === type) ?? GOAL_TYPES[0];
}

/** Hours offered when there is too little history to go by. */
export const SUGGESTION_DEFAULT_HOURS: Readonly<Record<Exclude<GoalType, 'efficiency'>, number>> = {
  daily_focus: 3,
  daily_active: 6,
  category_target: 2,
  category_limit: 2,
};

/**
 * How far the day's value has come toward the target, 0 to 100. Limit goals
 * use the same share, so their bar fills as the limit is approached. A target
 * of zero or less is met by any value, so it reads as full rather than as a
 * division by zero or a negative share.
 */
export function goalPercent(goal: GoalWithProgress): number {
  if (!goal.progress) return 0;
  if (goal.targetValue <= 0) return 100;
  return Math.min((goal.progress.currentValue / goal.targetValue) * 100, 100);
}

/** Whole hours and minutes of a number of seconds; zero reads as zero minutes. */
export function formatGoalDuration(seconds: number, t: Translate): string {
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  if (hours > 0 && minutes > 0) return t('goals.formatHourMinute', { hours, minutes });
  if (hours > 0) return t('goals.formatHour', { hours });
  return t('goals.formatMinute', { minutes });
}

export function currentText(goal: GoalWithProgress, t: Translate): string {
  if (!goal.progress) return '0';
  if (goal.targetUnit === 'percent') return `${Math.round(goal.progress.currentValue)}%`;
  return formatGoalDuration(goal.progress.currentValue, t);
}

export function targetText(goal: GoalWithProgress, t: Translate): string {
  if (goal.targetUnit === 'percent') return `${goal.targetValue}%`;
  return formatGoalDuration(goal.targetValue, t);
}

/** Goal types measured on one category's time: they need a category. */
export function needsCategory(type: GoalType): boolean {
  return type === 'category_limit' || type === 'category_target';
}

/** The longest goal name the native side stores, in characters. */
export const GOAL_NAME_MAX = 256;

/**
 * The targets the native side stores: whole seconds of one day (0 to 24
 * hours) for the time goals, a whole percent from 0 to 100 for efficiency.
 * A target of 0 is a goal too: a category limit of 0 hours means none of it
 * today.
 */
const TARGET_RANGE = { seconds: [0, 24 * 3600], percent: [0, 100] } as const;

function targetValueOf(type: GoalType, value: number): number {
  return type === 'efficiency' ? Math.trunc(value) : Math.round(value * 3600);
}

/** Whether a typed target is a number the native side would refuse. */
export function targetOutOfRange(type: GoalType, target: string): boolean {
  if (!target.trim()) return false;
  const value = Number(target);
  if (!Number.isFinite(value)) return false;
  const [min, max] = TARGET_RANGE[type === 'efficiency' ? 'percent' : 'seconds'];
  const stored = targetValueOf(type, value);
  return stored < min || stored > max;
}

/**
 * The goal the creation dialog sends: hours become whole seconds, an
 * efficiency target keeps the integer part of its percent. None when the
 * name or the target is empty, the target is not a finite number or lies
 * outside the stored range, the name is longer than the native side stores,
 * or a category goal has no category.
 */
export function buildGoal(
  type: GoalType,
  name: string,
  target: string,
  now: Date,
  goalId: string,
  categoryId: string | null = null,
): Goal | null {
  if (!name.trim() || !target.trim() || Array.from(name).length > GOAL_NAME_MAX) return null;
  if (needsCategory(type) && !categoryId) return null;
  const value = Number(target);
  if (!Number.isFinite(value) || targetOutOfRange(type, target)) return null;
  const efficiency = type === 'efficiency';
  const stamp = now.toISOString();
  return {
    goalId,
    goalType: type,
    name,
    targetValue: targetValueOf(type, value),
    targetUnit: efficiency ? 'percent' : 'seconds',
    categoryId: needsCategory(type) ? categoryId : null,
    isLimit: type === 'category_limit',
    enabled: true,
    createdAt: stamp,
    updatedAt: stamp,
  };
}

export interface Suggestion {
  hours: number;
  basis: 'history' | 'template';
  days: number;
}

const MAX_SUGGESTION_DAY_SEC = 14 * 3600;

/**
 * A target from the measures of recent days: days without the measure and
 * days over 14 hours (a tracker left running) are dropped; with three days
 * or more left, the median plus a tenth, in hours to one decimal, at least
 * half an hour; otherwise the type's default.
 */
export function suggestionFromMeasures(type: Exclude<GoalType, 'efficiency'>, measures: readonly number[]): Suggestion {
  const kept = measures.filter((m) => m > 0 && m <= MAX_SUGGESTION_DAY_SEC).sort((a, b) => a - b);
  if (kept.length < 3) return { hours: SUGGESTION_DEFAULT_HOURS[type], basis: 'template', days: 0 };
  const mid = Math.floor(kept.length / 2);
  const median = kept.length % 2 === 1 ? kept[mid] : (kept[mid - 1] + kept[mid]) / 2;
  const hours = Math.max(Math.round(((median * 1.1) / 3600) * 10) / 10, 0.5);
  return { hours, basis: 'history', days: kept.length };
}

/** Reads the seven days before `now` and suggests a target; none for efficiency goals. */
export async function computeSuggestion(
  type: GoalType,
  now: Date,
  fetchDay: (date: string) => Promise<DaySummaryTotals>,
): Promise<Suggestion | null> {
  if (type === 'efficiency') return null;
  const dates = [1, 2, 3, 4, 5, 6, 7].map((k) => localDateText(subDays(now, k)));
  const answers = await Promise.allSettled(dates.map((d) => fetchDay(d)));
  const usesFocus = type === 'daily_focus' || type === 'category_target';
  const measures: number[] = [];
  for (const a of answers) {
    if (a.status !== 'fulfilled' || !a.value) continue;
    measures.push(Number(usesFocus ? a.value.focusSec : a.value.totalActiveSec));
  }
  return suggestionFromMeasures(type, measures);
}

/** The link text of a suggestion; neither key has a table entry, so the built-in texts show. */
export function suggestionText(s: Suggestion, t: Translate): string {
  return s.basis === 'history'
    ? t('goals.suggestionHistory', {
        hours: s.hours,
        days: s.days,
        defaultValue: '💡 根据近 {{days}} 天数据，建议设为 {{hours}} 小时（点击应用）',
      })
    : t('goals.suggestionTemplate', { hours: s.hours, defaultValue: '💡 建议从 {{hours}} 小时开始（点击应用）' });
}
