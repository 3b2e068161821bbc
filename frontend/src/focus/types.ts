import type { TrackingPreferences } from '@/stores/ui';

// Records the focus views read from the native side, with the keys its
// writers use.

export interface FocusSession {
  id: string;
  startedAt: string;
  targetSec: number;
  status: string;
  endedAt: string | null;
  goalId: string | null;
}

export interface FocusHistoryItem {
  id: string;
  startedAt: string;
  targetSec: number;
  actualSec: number;
  focusRate: number;
  interruptionCount: number;
  status: string;
}

export interface FocusInterruption {
  appId: string;
  appDisplayName: string;
  interruptedAt: string;
}

export interface FocusSessionReport {
  sessionId: string;
  targetSec: number;
  actualSec: number;
  focusRate: number;
  interruptionCount: number;
  interruptions: FocusInterruption[];
  status: string;
}

export type FocusMatchType = 'process' | 'domain';

export interface FocusRule {
  ruleId: string;
  pattern: string;
  matchType: string;
  isWhitelist: boolean;
}

/** `get_focus_rules` answers [blocking rules, whitelist rules]. */
export type FocusRuleLists = [FocusRule[], FocusRule[]];

export type { GoalProgress, GoalWithProgress } from '@/goals/types';
export type { DomainStat, TopApp } from '@/reports/types';

export const FOCUS_STRICTNESS = ['notify', 'steal_focus', 'overlay', 'minimize_other'] as const;
export type FocusStrictness = (typeof FOCUS_STRICTNESS)[number];

/** The native settings record; the focus tab changes only `focusStrictness`. */
export type NativeSettings = TrackingPreferences & { focusStrictness: FocusStrictness };
