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

export interface GoalProgress {
  id?: string;
  goalId: string;
  date: string;
  currentValue: number;
  targetValue: number;
  completed: boolean;
  completedAt: string | null;
}

export interface GoalWithProgress {
  goalId: string;
  goalType: string;
  name: string;
  targetValue: number;
  targetUnit: string;
  categoryId: string | null;
  isLimit: boolean;
  enabled: boolean;
  createdAt: string;
  updatedAt: string;
  progress: GoalProgress | null;
}

export interface TopApp {
  appId: string;
  processName: string;
  displayName: string;
  iconPath: string | null;
  totalSeconds: number;
  percentage: number;
}

export interface DomainStat {
  urlDomain: string;
  pageTitle: string | null;
  durationSeconds: number;
  visitCount: number;
}

export const FOCUS_STRICTNESS = ['notify', 'steal_focus', 'overlay', 'minimize_other'] as const;
export type FocusStrictness = (typeof FOCUS_STRICTNESS)[number];

/** The native settings record; the focus tab changes only `focusStrictness`. */
export interface NativeSettings {
  recordWindowTitle: boolean;
  recordUrl: boolean;
  blacklistedApps: string[];
  blacklistedDomains: string[];
  idleThresholdSeconds: number;
  sampleIntervalMs: number;
  autoStart: boolean;
  showTrayIcon: boolean;
  focusStrictness: FocusStrictness;
}
