// The native records the dashboard reads, with the keys their JSON writers use.

export interface PermissionStatus {
  accessibility: boolean;
  screen_recording: boolean;
  auto_start: boolean;
  platform: string;
  message: string | null;
}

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

export interface DomainStat {
  urlDomain: string;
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
