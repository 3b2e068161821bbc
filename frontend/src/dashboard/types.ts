// The native records the dashboard reads, with the keys their JSON writers use.
import type { CategoryBreakdownItem, TopApp } from '@/reports/types';

export interface AppInfo {
  appId: string;
  processName: string;
  displayName: string;
  iconPath: string | null;
  bundleId?: string;
  bundlePath?: string;
  exePath?: string;
  desktopId?: string;
}

export interface TrackingStatusRecord {
  isTracking: boolean;
  currentApp: AppInfo | null;
  sessionStartTime: string | null;
  todayTotalSec: number;
  todayFocusSec: number;
}

export interface HourlyBreakdownItem {
  hour: number;
  activeMinutes: number | null;
  idleMinutes: number | null;
}

export interface DailySummary {
  date: string;
  totalActiveSec: number;
  totalIdleSec: number;
  focusSec: number;
  productivityScore: number | null;
  topApps: TopApp[] | null;
  categoryBreakdown: CategoryBreakdownItem[] | null;
  hourlyBreakdown: HourlyBreakdownItem[] | null;
}
