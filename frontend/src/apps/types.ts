// Records of the native report commands the applications view reads, keys as
// the native writers send them.
import type { CategoryBreakdownItem } from '@/reports/types';

/** The part of `get_daily_summary` and `get_custom_range_report` this view reads. */
export interface CategoryReport {
  categoryBreakdown?: CategoryBreakdownItem[] | null;
}

export interface AppDayTrend {
  /** Local date "yyyy-MM-dd". */
  date: string;
  durationSec: number;
}
