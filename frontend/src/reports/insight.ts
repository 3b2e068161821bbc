// The weekly insight: the consent kept in the page's storage and the
// aggregated figures that are sent to the web service.
import type { InsightRequest } from '@/lib/api';
import { insightWeekLabel } from './dates';
import type { CategoryBreakdownItem, WeeklyReport } from './types';

export const INSIGHT_CONSENT_KEY = 'ai_insight_consent';

/** Weeks with less active time than this (3 hours) get no insight. */
export const INSIGHT_MIN_ACTIVE_SEC = 3 * 3600;

export function readInsightConsent(): boolean {
  try {
    return window.localStorage.getItem(INSIGHT_CONSENT_KEY) === 'true';
  } catch {
    return false;
  }
}

export function storeInsightConsent(): void {
  try {
    window.localStorage.setItem(INSIGHT_CONSENT_KEY, 'true');
  } catch {
    // storage unavailable: the consent holds for this visit only
  }
}

/** The request for a week's report, or null when the week is too short to ask about. */
export function insightRequest(
  report: WeeklyReport,
  monday: Date,
  categoryName: (c: Pick<CategoryBreakdownItem, 'categoryId' | 'name'>) => string,
): InsightRequest | null {
  if (!(report.totalActiveSec >= INSIGHT_MIN_ACTIVE_SEC)) return null;
  return {
    week: insightWeekLabel(monday),
    totalFocusHours: report.totalFocusSec / 3600,
    totalActiveHours: report.totalActiveSec / 3600,
    topCategories: report.categoryBreakdown.slice(0, 3).map((c) => ({ name: categoryName(c), hours: c.totalSeconds / 3600 })),
  };
}
