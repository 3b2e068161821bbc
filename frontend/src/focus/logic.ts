// Pure helpers of the focus page, the intercept overlay and the focus settings.
import type { DomainStat, FocusHistoryItem, FocusMatchType, FocusRule, TopApp } from './types';

const DAY_MS = 86_400_000;

/**
 * Milliseconds of a native timestamp text: RFC 3339 with "T", "t" or a blank
 * between date and time and any number of fraction digits; a text without an
 * offset is UTC. NaN when the text does not read.
 */
export function parseInstant(text: string | null | undefined): number {
  const m = /^(\d{4}-\d{2}-\d{2})[Tt ](\d{2}:\d{2}:\d{2})(?:\.(\d+))?([Zz]|[+-]\d{2}:\d{2})?$/.exec((text ?? '').trim());
  if (!m) return Number.NaN;
  const ms = (m[3] ?? '').padEnd(3, '0').slice(0, 3);
  const zone = !m[4] || m[4] === 'z' ? 'Z' : m[4];
  return Date.parse(`${m[1]}T${m[2]}.${ms}${zone}`);
}

/** Seconds left of a session at `now`, to the millisecond, never below 0; an unreadable start counts as just begun. */
export function secondsLeft(session: { startedAt: string; targetSec: number }, now: number): number {
  const start = parseInstant(session.startedAt);
  const elapsed = Number.isNaN(start) ? 0 : (now - start) / 1000;
  return Math.max(0, session.targetSec - elapsed);
}

/**
 * Whole seconds left of a session at `now`, never below 0. Rounded up, so the
 * count reaches 0 only once the whole target has passed; an unreadable start
 * counts as just begun.
 */
export function remainingSeconds(session: { startedAt: string; targetSec: number }, now: number): number {
  return Math.ceil(secondsLeft(session, now));
}

/** Minutes and seconds, both at least two digits; the minutes are not capped ("480:00"). */
export function formatTimer(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
}

/** The summary's minutes: the elapsed time, capped at the target, rounded. */
export function summaryMinutes(startedAt: string, targetSec: number, now: number): number {
  const start = parseInstant(startedAt);
  const elapsed = Number.isNaN(start) ? 0 : Math.round((now - start) / 1000);
  return Math.max(0, Math.round(Math.min(elapsed, targetSec) / 60));
}

function localDateKey(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

/** Today's local date as yyyy-MM-dd. */
export function localToday(now: number = Date.now()): string {
  return localDateKey(now);
}

/** The UTC calendar date `daysBack` days before `now`, as yyyy-MM-dd. */
export function utcDate(now: number, daysBack = 0): string {
  return new Date(now - daysBack * DAY_MS).toISOString().slice(0, 10);
}

export interface TrendDay {
  date: Date;
  minutes: number;
}

/** Local midnight at the start of the trend's first day, six days before today. */
export function weekTrendStart(now: number): number {
  const today = new Date(now);
  return new Date(today.getFullYear(), today.getMonth(), today.getDate() - 6).getTime();
}

/** Focus minutes of the six local days before today and today, oldest first. */
export function weekTrend(history: readonly FocusHistoryItem[], now: number): TrendDay[] {
  const first = new Date(weekTrendStart(now));
  const days: TrendDay[] = [];
  for (let i = 0; i < 7; i++) {
    days.push({ date: new Date(first.getFullYear(), first.getMonth(), first.getDate() + i), minutes: 0 });
  }
  const index = new Map(days.map((d, i) => [localDateKey(d.date.getTime()), i]));
  for (const item of history) {
    const start = parseInstant(item.startedAt);
    if (Number.isNaN(start)) continue;
    const i = index.get(localDateKey(start));
    if (i !== undefined) days[i].minutes += (item.actualSec ?? 0) / 60;
  }
  return days;
}

/** "2h 5m"; "0h 40m" under an hour. */
export function formatHoursMinutes(totalMinutes: number): string {
  const m = Math.max(0, Math.round(totalMinutes));
  return `${Math.floor(m / 60)}h ${m % 60}m`;
}

/** Process pattern: trimmed, without a trailing ".exe" or ".app" in any case. */
export function normalizeProcess(text: string): string {
  return text.trim().replace(/\.(exe|app)$/i, '');
}

/** Domain pattern: the bare host (port kept) in lower case. */
export function normalizeDomain(text: string): string {
  let d = text.trim().toLowerCase();
  d = d.replace(/^https?:\/\//, '').replace(/^www\./, '');
  const slash = d.indexOf('/');
  if (slash >= 0) d = d.slice(0, slash);
  const query = d.indexOf('?');
  if (query >= 0) d = d.slice(0, query);
  return d;
}

export function ruleKey(kind: string, pattern: string): string {
  return `${kind}:${pattern.toLowerCase()}`;
}

export interface AppMeta {
  displayName: string;
  iconPath: string | null;
}

function appKey(processName: string): string {
  return normalizeProcess(processName).toLowerCase();
}

/** Icon and display name of recently used applications, by process name. */
export function appMetaIndex(apps: readonly TopApp[]): Map<string, AppMeta> {
  const out = new Map<string, AppMeta>();
  for (const a of apps) {
    if (!a.processName) continue;
    const key = appKey(a.processName);
    if (!out.has(key)) out.set(key, { displayName: a.displayName, iconPath: a.iconPath ?? null });
  }
  return out;
}

export interface RuleDisplay {
  /** The application's name, else the pattern. */
  label: string;
  /** The label, followed by the pattern in parentheses when the name differs from it. */
  text: string;
  /** Hover text: the name and the pattern in parentheses when a name was found. */
  title: string;
  iconPath: string | null;
}

/** What a focus rule shows: the application's own name for a process rule when it was used lately. */
export function ruleDisplay(rule: FocusRule, meta: ReadonlyMap<string, AppMeta>): RuleDisplay {
  const p = rule.pattern;
  if (rule.matchType !== 'process') return { label: p, text: p, title: p, iconPath: null };
  const found = meta.get(appKey(p));
  const name = found?.displayName || '';
  const label = name || p;
  const differs = name !== '' && name.toLowerCase() !== p.toLowerCase();
  return {
    label,
    text: differs ? `${name} (${p})` : label,
    title: name ? `${name} (${p})` : label,
    iconPath: found?.iconPath ?? null,
  };
}

export interface Suggestion {
  key: string;
  kind: FocusMatchType;
  pattern: string;
  label: string;
  seconds: number;
  iconPath: string | null;
}

/**
 * Picker suggestions: applications, then sites, minus what is already a rule
 * of the dialog's list, most used first. Entries that come out as the same
 * rule are merged with their times added.
 */
export function buildSuggestions(
  apps: readonly TopApp[],
  domains: readonly DomainStat[],
  existing: ReadonlySet<string>,
): Suggestion[] {
  const list: Suggestion[] = [];
  const byKey = new Map<string, Suggestion>();
  const add = (s: Suggestion) => {
    const seen = byKey.get(s.key);
    if (seen) {
      seen.seconds += s.seconds;
      return;
    }
    byKey.set(s.key, s);
    list.push(s);
  };
  for (const a of apps) {
    if (!a.processName || !a.processName.trim()) continue;
    const pattern = normalizeProcess(a.processName);
    add({
      key: ruleKey('process', pattern),
      kind: 'process',
      pattern,
      label: a.displayName || a.processName,
      seconds: a.totalSeconds ?? 0,
      iconPath: a.iconPath ?? null,
    });
  }
  for (const d of domains) {
    const pattern = normalizeDomain(d.urlDomain ?? '');
    if (!pattern) continue;
    add({ key: ruleKey('domain', pattern), kind: 'domain', pattern, label: pattern, seconds: d.durationSeconds ?? 0, iconPath: null });
  }
  // Array.prototype.sort is stable: equal times keep applications before sites.
  return list.filter((s) => !existing.has(s.key)).sort((a, b) => b.seconds - a.seconds);
}

/** Keeps the suggestions whose label or pattern holds the search text. */
export function filterSuggestions(list: readonly Suggestion[], search: string): Suggestion[] {
  const q = search.trim().toLowerCase();
  if (!q) return [...list];
  return list.filter((s) => s.label.toLowerCase().includes(q) || s.pattern.toLowerCase().includes(q));
}

/** Time of use in the picker: "40s", "12m", "2h 5m" or "2h". */
export function formatUsage(seconds: number): string {
  const s = Math.max(0, seconds);
  if (s < 60) return `${Math.max(1, Math.round(s))}s`;
  if (s < 3600) return `${Math.round(s / 60)}m`;
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return m === 0 ? `${h}h` : `${h}h ${m}m`;
}

/** A typed preset: its leading base-10 digits, or null unless 1 to 480. */
export function parsePresetInput(text: string): number | null {
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) || n < 1 || n > 480 ? null : n;
}
