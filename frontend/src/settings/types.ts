/** The answer of `check_permissions`, keys as the native writer sends them. */
export interface PermissionStatus {
  accessibility: boolean;
  screen_recording: boolean;
  auto_start: boolean;
  platform: string;
  message: string | null;
  /** Linux only: browser addresses can be read now. */
  address_reading?: boolean;
  /** Linux only: a notification server answers. */
  notifications?: boolean;
  /** Linux only: the state behind the record, named for the texts of the permissions tab. */
  reason?: string | null;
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
