// Assembling the upload document from the sixteen synchronised tables, read
// through the native feed commands one after another.
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { getDeviceId, getPlatformName } from '@/stores/auth';
import { syncLog } from './log';

type Row = Record<string, unknown>;

export interface SyncPayload {
  deviceId: string;
  deviceName: string;
  platform: string;
  lastSyncAt?: string;
  apps?: Row[];
  categories?: Row[];
  events?: Row[];
  checkIns?: Row[];
  userAchievements?: Row[];
  pointLogs?: Row[];
  userLevels?: Row[];
  streaks?: Row[];
  protectionShields?: Row[];
  goals?: Row[];
  goalProgress?: Row[];
  dailyAggs?: Row[];
  heatmapHourly?: Row[];
  rules?: Row[];
  userAppCategories?: Row[];
  shieldUsage?: Row[];
}

/**
 * Where the since-feeds start. `since` is the cursor of the tables whose rows
 * only ever grow; events and goal progress are also changed after they were
 * first written (an open event is extended, a day's progress keeps rising), so
 * those two go back to the start of the cursor's local day: an open event
 * never crosses local midnight, so every event that can still change is sent
 * again, and so is the progress of that day and the days after it.
 */
export interface FeedCursors {
  since: string | null;
  events: string | null;
  goalProgress: string | null;
}

const pad = (n: number) => String(n).padStart(2, '0');

function utcSeconds(d: Date): string {
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}T${pad(d.getUTCHours())}:${pad(
    d.getUTCMinutes(),
  )}:${pad(d.getUTCSeconds())}+00:00`;
}

function localDate(d: Date): string {
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

export function feedCursors(cursor: string | null): FeedCursors {
  if (!cursor) return { since: null, events: null, goalProgress: null };
  const at = new Date(cursor);
  if (Number.isNaN(at.getTime())) return { since: cursor, events: cursor, goalProgress: cursor };
  const midnight = new Date(at.getFullYear(), at.getMonth(), at.getDate());
  const dayBefore = new Date(at.getFullYear(), at.getMonth(), at.getDate() - 1);
  return {
    since: cursor,
    // One second before midnight: the feed's test is strictly after.
    events: utcSeconds(new Date(midnight.getTime() - 1000)),
    // A bare date selects the later dates, so the day before the cursor's day.
    goalProgress: localDate(dayBefore),
  };
}

/**
 * The upload cursor for a build that starts now: one second back and whole
 * seconds in the table's own form, so that a row written while the feeds were
 * being read sorts after it and is sent by the next upload.
 */
export function cursorAt(now: Date): string {
  return utcSeconds(new Date(now.getTime() - 1000));
}

export function getDeviceName(platform: string | undefined = globalThis.navigator?.platform): string {
  return `Dayweaver Desktop (${platform || 'Unknown'})`;
}

/**
 * How a long history is sent: events are read this many at a time, and no
 * upload body grows past this many bytes (the first one also carries the
 * other lists).
 */
export const uploadLimits = { eventsPerRead: 5000, bodyBytes: 20 * 1024 * 1024 };

const FEEDS = [
  'get_all_apps',
  'get_events_since',
  'get_all_categories',
  'get_all_check_ins',
  'get_all_user_achievements',
  'get_point_logs_since',
  'get_user_level',
  'get_all_streaks',
  'get_protection_shields',
  'get_all_goals',
  'get_goal_progress_since',
  'get_daily_aggs_since',
  'get_heatmap_hourly_since',
  'get_all_rules',
  'get_user_app_categories',
  'get_all_shield_usage',
] as const;

type Feed = (typeof FEEDS)[number];

function argsOf(feed: Feed, cursors: FeedCursors, eventsLimit: number): Record<string, unknown> | undefined {
  switch (feed) {
    case 'get_events_since':
      return { since: cursors.events, limit: eventsLimit };
    case 'get_goal_progress_since':
      return { since: cursors.goalProgress };
    case 'get_point_logs_since':
    case 'get_daily_aggs_since':
    case 'get_heatmap_hourly_since':
      return { since: cursors.since };
    default:
      return undefined;
  }
}

function list(value: unknown): Row[] {
  if (!Array.isArray(value)) throw new TypeError('feed result is not a list');
  return value as Row[];
}

function text(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

/**
 * The upload document. `lastSyncAt` is the header the service sees; the feeds
 * read from `cursors`. The events list holds only the first `eventsLimit`
 * events: the native feed answers in parts (see `eventParts` for the rest). A failing feed
 * leaves its list empty; any other fault leaves the four header keys alone.
 * Never fails.
 */
export async function buildSyncPayload(
  lastSyncAt: string | null,
  cursors: FeedCursors = feedCursors(lastSyncAt),
  eventsLimit: number = uploadLimits.eventsPerRead,
): Promise<SyncPayload> {
  const header: SyncPayload = { deviceId: getDeviceId(), deviceName: getDeviceName(), platform: getPlatformName() };
  if (lastSyncAt) header.lastSyncAt = lastSyncAt;
  if (!isInDesktopShell()) {
    syncLog('warn', 'Command bridge unavailable, returning an empty payload');
    return header;
  }
  const results = {} as Record<Feed, unknown>;
  for (const feed of FEEDS) {
    try {
      results[feed] = await invoke(feed, argsOf(feed, cursors, eventsLimit));
    } catch (e) {
      syncLog('warn', `${feed} failed:`, e);
      results[feed] = feed === 'get_user_level' || feed === 'get_protection_shields' ? null : [];
    }
  }
  try {
    const now = new Date().toISOString();
    const level = results.get_user_level as Row | null;
    const shields = results.get_protection_shields as Row | null;
    return {
      ...header,
      apps: list(results.get_all_apps).map(({ iconData: _iconData, ...rest }) => rest),
      categories: list(results.get_all_categories),
      events: list(results.get_events_since),
      checkIns: list(results.get_all_check_ins),
      userAchievements: list(results.get_all_user_achievements),
      pointLogs: list(results.get_point_logs_since),
      userLevels: level
        ? [{ id: 'main', totalPoints: level.totalPoints, currentLevel: level.currentLevel, pointsToNext: level.pointsToNext, updatedAt: level.updatedAt }]
        : [],
      streaks: list(results.get_all_streaks),
      protectionShields: shields
        ? [{ id: 'main', total: shields.total, maxHold: shields.maxHold, updatedAt: text(shields.updatedAt) ?? now }]
        : [],
      goals: list(results.get_all_goals),
      goalProgress: list(results.get_goal_progress_since).map((p) => ({
        id: text(p.id) ?? `${String(p.goalId)}_${String(p.date)}`,
        goalId: p.goalId,
        date: p.date,
        currentValue: p.currentValue,
        targetValue: p.targetValue,
        completed: p.completed,
        completedAt: p.completedAt,
      })),
      dailyAggs: list(results.get_daily_aggs_since),
      heatmapHourly: list(results.get_heatmap_hourly_since),
      rules: list(results.get_all_rules),
      userAppCategories: list(results.get_user_app_categories).map((m) => ({
        appId: m.appId,
        categoryId: m.categoryId,
        customName: m.customName,
        createdAt: now,
        updatedAt: now,
      })),
      shieldUsage: list(results.get_all_shield_usage),
    };
  } catch (e) {
    syncLog('error', 'Error getting sync payload:', e);
    return header;
  }
}

// ---- an upload in parts ---------------------------------------------------------

/** Length of the text in UTF-8 bytes. */
export function utf8Length(text: string): number {
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c < 0xdc00) {
      n += 4;
      i++;
    } else n += 3;
  }
  return n;
}

/** The header keys of a document, for the bodies that carry only events. */
export function headerOf(payload: SyncPayload): SyncPayload {
  const { deviceId, deviceName, platform, lastSyncAt } = payload;
  return lastSyncAt ? { deviceId, deviceName, platform, lastSyncAt } : { deviceId, deviceName, platform };
}
