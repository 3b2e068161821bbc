// The native report records as the report commands write them.

export interface TopApp {
  appId: string;
  processName: string;
  displayName: string;
  iconPath: string | null;
  totalSeconds: number;
  /** Written as null by the native side when it is not a finite number. */
  percentage: number | null;
}

export interface CategoryBreakdownItem {
  categoryId: string;
  name: string;
  color: string;
  totalSeconds: number;
  percentage: number | null;
}

export interface DailyBreakdownItem {
  date: string;
  totalActiveSec: number;
  totalIdleSec: number;
  focusSec: number;
  productivityScore: number | null;
}

export interface WeeklyBreakdownItem {
  weekNumber: number;
  totalActiveSec: number;
  totalFocusSec: number;
  productivityScore: number | null;
}

export interface WeeklyReport {
  weekStart: string;
  weekEnd: string;
  totalActiveSec: number;
  totalFocusSec: number;
  avgDailyActiveSec: number;
  avgDailyFocusSec: number;
  /** Written as null by the native side when it is not a finite number. */
  productivityScore: number | null;
  dailyBreakdown: DailyBreakdownItem[];
  topApps: TopApp[];
  categoryBreakdown: CategoryBreakdownItem[];
  goalsCompleted: number;
  achievementsUnlocked: number;
  streakDays: number;
}

export interface MonthlyReport {
  year: number;
  month: number;
  totalActiveSec: number;
  totalFocusSec: number;
  avgDailyActiveSec: number;
  avgDailyFocusSec: number;
  productivityScore: number | null;
  weeklyBreakdown: WeeklyBreakdownItem[];
  topApps: TopApp[];
  categoryBreakdown: CategoryBreakdownItem[];
  goalsCompleted: number;
  achievementsUnlocked: number;
  bestDay: DailyBreakdownItem | null;
  totalCheckIns: number;
  longestStreak: number;
}

export interface CustomRangeReport {
  startDate: string;
  endDate: string;
  totalActiveSec: number;
  totalFocusSec: number;
  productivityScore: number | null;
  topApps: TopApp[];
  categoryBreakdown: CategoryBreakdownItem[];
  dailyBreakdown: DailyBreakdownItem[];
}

export interface DomainStat {
  urlDomain: string;
  /** Always null in the domain statistics. */
  pageTitle: string | null;
  durationSeconds: number;
  visitCount: number;
}

export interface PageStat {
  urlDomain: string;
  pageTitle: string;
  durationSeconds: number;
  visitCount: number;
}
