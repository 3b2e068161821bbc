// Records of the native goal, progress and milestone commands, with the JSON
// keys their native writers produce.
import type { DailySummary } from '@/dashboard/types';

export type GoalType = 'daily_focus' | 'daily_active' | 'category_limit' | 'category_target' | 'efficiency';

export interface Goal {
  goalId: string;
  goalType: GoalType;
  name: string;
  /** Whole seconds, or whole percent for an efficiency goal. */
  targetValue: number;
  targetUnit: string;
  categoryId: string | null;
  isLimit: boolean;
  enabled: boolean;
  createdAt: string;
  updatedAt: string;
}

export interface GoalProgress {
  /** Left out by the writer when the record has none. */
  id?: string | null;
  goalId: string;
  date: string;
  currentValue: number;
  targetValue: number;
  completed: boolean;
  completedAt: string | null;
}

export interface GoalWithProgress extends Goal {
  progress: GoalProgress | null;
}

export interface MilestoneEvent {
  id: string;
  milestoneType: string;
  triggeredAt: string;
  seen: boolean;
  cooldownUntil: string;
}

/** The two figures of a day's summary that the target suggestion reads. */
export type DaySummaryTotals = Pick<DailySummary, 'date' | 'totalActiveSec' | 'focusSec'>;
