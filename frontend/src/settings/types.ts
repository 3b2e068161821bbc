/** The answer of `check_permissions`, keys as the native writer sends them. */
export interface PermissionStatus {
  accessibility: boolean;
  screen_recording: boolean;
  auto_start: boolean;
  platform: string;
  message: string | null;
}

export interface DetectedApp {
  appId: string;
  processName: string;
  displayName?: string | null;
  iconPath?: string | null;
  categoryId?: string | null;
  totalTimeSec: number;
}

export interface Rule {
  ruleId: string;
  matchType: 'process' | 'domain' | 'title';
  pattern: string;
  categoryId: string;
  productivityScore: number;
  enabled: boolean;
}
