// Records of the native report commands the applications view reads, keys as
// the native writers send them.

export interface TopApp {
  appId: string;
  processName: string;
  displayName: string;
  iconPath: string | null;
  totalSeconds: number;
  percentage: number | null;
}

export interface CategoryBreakdownItem {
  categoryId: string;
  name: string;
  color: string;
  totalSeconds: number;
  percentage: number | null;
}

/** The part of `get_daily_summary` and `get_custom_range_report` this view reads. */
export interface CategoryReport {
  categoryBreakdown?: CategoryBreakdownItem[] | null;
}

export interface AppDayTrend {
  /** Local date "yyyy-MM-dd". */
  date: string;
  durationSec: number;
}
