#include "database/schema.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "database/default_rules.h"

namespace dw {
namespace {

// CREATE statements run as one batch. Columns that older files lack are in the
// CREATE statements too, except the four whose migrations are the only place
// they are added (rules.is_focus_whitelist, activity_events.page_title and the
// two achievement dates): keeping it that way gives new and migrated files the
// same column order.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS apps (
  app_id TEXT PRIMARY KEY,
  process_name TEXT NOT NULL,
  display_name TEXT NOT NULL,
  icon_path TEXT,
  bundle_id TEXT,
  bundle_path TEXT,
  exe_path TEXT,
  desktop_id TEXT
);
CREATE TABLE IF NOT EXISTS categories (
  category_id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  color TEXT NOT NULL,
  score_default REAL NOT NULL DEFAULT 0.0,
  icon TEXT,
  description TEXT,
  is_custom INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS user_app_categories (
  app_id TEXT PRIMARY KEY,
  category_id TEXT NOT NULL REFERENCES categories(category_id),
  custom_name TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS rules (
  rule_id TEXT PRIMARY KEY,
  match_type TEXT NOT NULL,
  pattern TEXT NOT NULL,
  category_id TEXT REFERENCES categories(category_id),
  productivity_score REAL NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS activity_events (
  id TEXT PRIMARY KEY,
  ts_start TEXT NOT NULL,
  ts_end TEXT NOT NULL,
  app_id TEXT NOT NULL REFERENCES apps(app_id),
  window_title_hash TEXT,
  url_domain TEXT,
  input_active INTEGER NOT NULL DEFAULT 1,
  idle INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS daily_agg (
  date TEXT PRIMARY KEY,
  total_active_sec INTEGER NOT NULL DEFAULT 0,
  total_idle_sec INTEGER NOT NULL DEFAULT 0,
  focus_sec INTEGER NOT NULL DEFAULT 0,
  score_sum REAL NOT NULL DEFAULT 0.0,
  top_app_ids TEXT,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS heatmap_hourly (
  date TEXT NOT NULL,
  hour INTEGER NOT NULL,
  active_sec INTEGER NOT NULL DEFAULT 0,
  idle_sec INTEGER NOT NULL DEFAULT 0,
  score_avg REAL NOT NULL DEFAULT 0.0,
  PRIMARY KEY (date, hour)
);
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS focus_sessions (
  id TEXT PRIMARY KEY,
  started_at TEXT NOT NULL,
  target_sec INTEGER NOT NULL,
  status TEXT NOT NULL DEFAULT 'active',
  ended_at TEXT,
  goal_id TEXT
);
CREATE TABLE IF NOT EXISTS focus_interruptions (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL,
  app_id TEXT NOT NULL,
  app_display_name TEXT,
  interrupted_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_interruptions_session ON focus_interruptions(session_id);
CREATE TABLE IF NOT EXISTS milestone_events (
  id TEXT PRIMARY KEY,
  milestone_type TEXT NOT NULL,
  triggered_at TEXT NOT NULL,
  seen INTEGER NOT NULL DEFAULT 0,
  cooldown_until TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_milestones_seen ON milestone_events(seen);
CREATE INDEX IF NOT EXISTS idx_events_ts_start ON activity_events(ts_start);
CREATE INDEX IF NOT EXISTS idx_events_app_id ON activity_events(app_id);
CREATE INDEX IF NOT EXISTS idx_events_date ON activity_events(date(ts_start));
CREATE INDEX IF NOT EXISTS idx_ae_url_domain_date ON activity_events(url_domain, ts_start);
-- Only the starts not written in the tracker's form (see report_scan.h): the
-- reports read those from a wider text range than the rest.
CREATE INDEX IF NOT EXISTS idx_events_other_start ON activity_events(ts_start) WHERE
  NOT ((ts_start GLOB '????-??-??T[01]?:??:??*' OR ts_start GLOB '????-??-??T2[0-3]:??:??*') AND
  (ts_start GLOB '*+00:00' OR ts_start GLOB '*Z'));
DROP INDEX IF EXISTS idx_events_date_local;
-- Report digests: per hour bucket of start texts, the figures of its events
-- (see report_digest.h). Every write to an event drops the digests of the
-- buckets it touches in the same statement, so a stored digest always matches
-- the rows; a missing one is rebuilt when a report needs it.
CREATE TABLE IF NOT EXISTS report_apps (
  num INTEGER PRIMARY KEY,
  app_id TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS report_buckets (
  hour INTEGER PRIMARY KEY,
  lo TEXT NOT NULL UNIQUE,
  hi TEXT NOT NULL,
  digest BLOB NOT NULL
);
CREATE TRIGGER IF NOT EXISTS report_buckets_event_insert BEFORE INSERT ON activity_events BEGIN
  DELETE FROM report_buckets WHERE hour = (SELECT hour FROM report_buckets WHERE lo <= NEW.ts_start ORDER BY lo DESC LIMIT 1)
    AND hi > NEW.ts_start;
  DELETE FROM report_buckets
    WHERE hour = (SELECT hour FROM report_buckets WHERE lo <= (SELECT ts_start FROM activity_events WHERE id = NEW.id)
                  ORDER BY lo DESC LIMIT 1)
    AND hi > (SELECT ts_start FROM activity_events WHERE id = NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS report_buckets_event_update AFTER UPDATE OF ts_start, ts_end, idle, app_id ON activity_events BEGIN
  DELETE FROM report_buckets WHERE hour = (SELECT hour FROM report_buckets WHERE lo <= OLD.ts_start ORDER BY lo DESC LIMIT 1)
    AND hi > OLD.ts_start;
  DELETE FROM report_buckets WHERE hour = (SELECT hour FROM report_buckets WHERE lo <= NEW.ts_start ORDER BY lo DESC LIMIT 1)
    AND hi > NEW.ts_start;
END;
CREATE TRIGGER IF NOT EXISTS report_buckets_event_delete AFTER DELETE ON activity_events BEGIN
  DELETE FROM report_buckets WHERE hour = (SELECT hour FROM report_buckets WHERE lo <= OLD.ts_start ORDER BY lo DESC LIMIT 1)
    AND hi > OLD.ts_start;
END;
CREATE TRIGGER IF NOT EXISTS report_apps_update AFTER UPDATE ON report_apps BEGIN
  DELETE FROM report_buckets;
END;
CREATE TRIGGER IF NOT EXISTS report_apps_delete AFTER DELETE ON report_apps BEGIN
  DELETE FROM report_buckets;
END;
-- Every bucket whose digest was stored, replaced or dropped, in order: what
-- readers that keep decoded digests in memory must read again.
CREATE TABLE IF NOT EXISTS report_bucket_changes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  hour INTEGER NOT NULL
);
CREATE TRIGGER IF NOT EXISTS report_bucket_changes_insert AFTER INSERT ON report_buckets BEGIN
  INSERT INTO report_bucket_changes (hour) VALUES (NEW.hour);
END;
CREATE TRIGGER IF NOT EXISTS report_bucket_changes_update AFTER UPDATE ON report_buckets BEGIN
  INSERT INTO report_bucket_changes (hour) VALUES (OLD.hour), (NEW.hour);
END;
CREATE TRIGGER IF NOT EXISTS report_bucket_changes_delete AFTER DELETE ON report_buckets BEGIN
  INSERT INTO report_bucket_changes (hour) VALUES (OLD.hour);
END;
-- The all-time day totals that readers keep summed from the digests, as of
-- one change of the log above (see activity_metrics.cpp): only the buckets
-- changed since are read again after a start.
CREATE TABLE IF NOT EXISTS report_history (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  seq INTEGER NOT NULL,
  state BLOB NOT NULL
);
-- The number of recorded events, kept by every insert and delete; a missing
-- row is counted again from the rows.
CREATE TABLE IF NOT EXISTS event_totals (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  events INTEGER NOT NULL
);
CREATE TRIGGER IF NOT EXISTS event_totals_insert AFTER INSERT ON activity_events BEGIN
  UPDATE event_totals SET events = events + 1;
END;
CREATE TRIGGER IF NOT EXISTS event_totals_delete AFTER DELETE ON activity_events BEGIN
  UPDATE event_totals SET events = events - 1;
END;
-- All-time totals per application for the detected-applications list: the
-- sum of whole-second lengths of its events (idle ones too) and the greatest
-- end text. Writes keep a stored row exact where they can (a new event, an
-- event that grows) and drop it where they cannot (a moved or removed event
-- that may have held the greatest end); a missing row is summed again from
-- the rows when read.
CREATE TABLE IF NOT EXISTS app_totals (
  app_id TEXT PRIMARY KEY,
  total_sec INTEGER NOT NULL,
  last_end TEXT
);
CREATE TRIGGER IF NOT EXISTS app_totals_event_insert AFTER INSERT ON activity_events BEGIN
  UPDATE app_totals SET total_sec = total_sec + COALESCE(strftime('%s', NEW.ts_end) - strftime('%s', NEW.ts_start), 0),
    last_end = CASE WHEN last_end IS NULL OR NEW.ts_end > last_end THEN NEW.ts_end ELSE last_end END
    WHERE app_id = NEW.app_id;
END;
CREATE TRIGGER IF NOT EXISTS app_totals_event_update AFTER UPDATE OF ts_start, ts_end, app_id ON activity_events BEGIN
  UPDATE app_totals SET total_sec = total_sec + COALESCE(strftime('%s', NEW.ts_end) - strftime('%s', NEW.ts_start), 0)
      - COALESCE(strftime('%s', OLD.ts_end) - strftime('%s', OLD.ts_start), 0),
    last_end = CASE WHEN last_end IS NULL OR NEW.ts_end > last_end THEN NEW.ts_end ELSE last_end END
    WHERE app_id = NEW.app_id AND NEW.app_id IS OLD.app_id AND NEW.ts_end >= OLD.ts_end;
  DELETE FROM app_totals WHERE app_id IN (OLD.app_id, NEW.app_id)
    AND NOT (NEW.app_id IS OLD.app_id AND NEW.ts_end >= OLD.ts_end);
END;
CREATE TRIGGER IF NOT EXISTS app_totals_event_delete AFTER DELETE ON activity_events BEGIN
  UPDATE app_totals SET total_sec = total_sec - COALESCE(strftime('%s', OLD.ts_end) - strftime('%s', OLD.ts_start), 0)
    WHERE app_id = OLD.app_id AND OLD.ts_end < last_end;
  DELETE FROM app_totals WHERE app_id = OLD.app_id AND (last_end IS NULL OR OLD.ts_end >= last_end);
END;
CREATE TABLE IF NOT EXISTS goals (
  goal_id TEXT PRIMARY KEY,
  goal_type TEXT NOT NULL,
  name TEXT NOT NULL,
  target_value INTEGER NOT NULL,
  target_unit TEXT NOT NULL DEFAULT 'seconds',
  category_id TEXT,
  is_limit INTEGER NOT NULL DEFAULT 0,
  enabled INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS goal_progress (
  id TEXT PRIMARY KEY,
  goal_id TEXT NOT NULL,
  date TEXT NOT NULL,
  current_value INTEGER NOT NULL DEFAULT 0,
  target_value INTEGER NOT NULL,
  completed INTEGER NOT NULL DEFAULT 0,
  completed_at TEXT,
  UNIQUE(goal_id, date)
);
CREATE TABLE IF NOT EXISTS achievements (
  achievement_id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  icon TEXT NOT NULL,
  category TEXT NOT NULL,
  condition_type TEXT NOT NULL,
  condition_metric TEXT NOT NULL,
  condition_value INTEGER NOT NULL,
  points INTEGER NOT NULL,
  rarity TEXT NOT NULL DEFAULT 'common',
  hidden INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS user_achievements (
  achievement_id TEXT PRIMARY KEY,
  unlocked_at TEXT NOT NULL,
  progress INTEGER NOT NULL DEFAULT 0,
  notified INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS check_ins (
  date TEXT PRIMARY KEY,
  active_sec INTEGER NOT NULL DEFAULT 0,
  focus_sec INTEGER NOT NULL DEFAULT 0,
  efficiency REAL NOT NULL DEFAULT 0.0,
  is_valid INTEGER NOT NULL DEFAULT 0,
  is_makeup INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  tier TEXT DEFAULT 'basic',
  base_points INTEGER DEFAULT 0,
  bonus_multiplier REAL DEFAULT 1.0,
  total_points INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS streaks (
  streak_id TEXT PRIMARY KEY,
  start_date TEXT NOT NULL,
  end_date TEXT,
  length INTEGER NOT NULL DEFAULT 0,
  is_current INTEGER NOT NULL DEFAULT 0,
  rewards_claimed TEXT
);
CREATE TABLE IF NOT EXISTS protection_shields (
  id TEXT PRIMARY KEY DEFAULT 'main',
  total INTEGER NOT NULL DEFAULT 0,
  max_hold INTEGER NOT NULL DEFAULT 2,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS shield_usage (
  date TEXT PRIMARY KEY,
  used_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS user_level (
  id TEXT PRIMARY KEY DEFAULT 'main',
  total_points INTEGER NOT NULL DEFAULT 0,
  current_level INTEGER NOT NULL DEFAULT 1,
  points_to_next INTEGER NOT NULL DEFAULT 100,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS point_logs (
  log_id TEXT PRIMARY KEY,
  source TEXT NOT NULL,
  points INTEGER NOT NULL,
  description TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_goal_progress_date ON goal_progress(date);
CREATE INDEX IF NOT EXISTS idx_goal_progress_goal ON goal_progress(goal_id);
CREATE INDEX IF NOT EXISTS idx_check_ins_date ON check_ins(date);
CREATE INDEX IF NOT EXISTS idx_point_logs_created ON point_logs(created_at);
CREATE TABLE IF NOT EXISTS daily_quests (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  date TEXT NOT NULL,
  quest_type TEXT NOT NULL,
  target_value INTEGER NOT NULL,
  reward_points INTEGER NOT NULL,
  current_value INTEGER NOT NULL DEFAULT 0,
  completed INTEGER NOT NULL DEFAULT 0,
  completed_at TEXT,
  bonus_claimed INTEGER NOT NULL DEFAULT 0,
  UNIQUE(date, quest_type)
);
CREATE INDEX IF NOT EXISTS idx_daily_quests_date ON daily_quests(date);
)sql";

// Run at every start; on a current file most fail with "duplicate column name".
constexpr const char* kMigrations[] = {
    "ALTER TABLE apps ADD COLUMN bundle_id TEXT",
    "ALTER TABLE apps ADD COLUMN bundle_path TEXT",
    "ALTER TABLE apps ADD COLUMN exe_path TEXT",
    "ALTER TABLE apps ADD COLUMN desktop_id TEXT",
    "ALTER TABLE check_ins ADD COLUMN tier TEXT DEFAULT 'basic'",
    "ALTER TABLE check_ins ADD COLUMN base_points INTEGER DEFAULT 0",
    "ALTER TABLE check_ins ADD COLUMN bonus_multiplier REAL DEFAULT 1.0",
    "ALTER TABLE check_ins ADD COLUMN total_points INTEGER DEFAULT 0",
    "ALTER TABLE achievements ADD COLUMN start_date TEXT",
    "ALTER TABLE achievements ADD COLUMN end_date TEXT",
    "ALTER TABLE activity_events ADD COLUMN page_title TEXT",
    "ALTER TABLE focus_sessions ADD COLUMN goal_id TEXT",
    "ALTER TABLE rules ADD COLUMN is_focus_whitelist INTEGER DEFAULT 0",
};

constexpr DefaultCategory kCategories[] = {
    {"cat_dev", "开发", "#22C55E", 0.95},   {"cat_design", "设计", "#F24E1E", 0.85},
    {"cat_comm", "沟通", "#4A154B", 0.5},   {"cat_browse", "浏览", "#4285F4", 0.6},
    {"cat_docs", "文档", "#FF6D01", 0.7},   {"cat_media", "娱乐", "#EF4444", -0.5},
    {"cat_other", "其他", "#666666", 0.0},
};

bool tolerated_migration_error(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("duplicate column") != std::string::npos || text.find("already exists") != std::string::npos;
}

// The current UTC instant as stored text: "+00:00" offset, fraction only when
// nonzero (3, 6 or 9 digits).
std::string utc_now_text() {
  using namespace std::chrono;
  auto now = time_point_cast<nanoseconds>(system_clock::now());
  auto secs = time_point_cast<seconds>(now);
  if (secs > now) secs -= seconds(1);
  auto nanos = (now - secs).count();
  std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (nanos % 1000000 == 0 && nanos != 0) {
    out += fmt::format(".{:03}", nanos / 1000000);
  } else if (nanos % 1000 == 0 && nanos != 0) {
    out += fmt::format(".{:06}", nanos / 1000);
  } else if (nanos != 0) {
    out += fmt::format(".{:09}", nanos);
  }
  return out + "+00:00";
}

Status create_schema(Conn& conn) { return conn.exec(kSchema); }

Status run_migrations(Conn& conn) {
  for (const char* sql : kMigrations) {
    auto st = conn.exec(sql);
    if (!st.ok() && !tolerated_migration_error(st.error())) return st;
  }
  return {};
}

Status seed_shield(Conn& conn) {
  auto stmt = conn.prepare(
      "INSERT OR IGNORE INTO protection_shields (id, total, max_hold, updated_at) VALUES ('main', 0, 2, ?1)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind(1, utc_now_text()).run();
}

// The count the event triggers keep from here on: a new file starts at
// zero, a file of an older version counts its rows once.
Status seed_event_count(Conn& conn) {
  return conn.exec("INSERT OR IGNORE INTO event_totals (id, events) SELECT 1, COUNT(*) FROM activity_events");
}

Status seed_categories(Conn& conn) {
  auto count = conn.prepare("SELECT COUNT(*) FROM categories");
  if (!count.ok()) return std::move(count).take_error();
  auto row = count->step();
  if (!row.ok()) return std::move(row).take_error();
  if (*row && count->col_int(0) > 0) return {};
  auto ins = conn.prepare("INSERT INTO categories (category_id, name, color, score_default) VALUES (?1, ?2, ?3, ?4)");
  if (!ins.ok()) return std::move(ins).take_error();
  for (const auto& c : kCategories) {
    DW_TRY(ins->bind_all(c.category_id, c.name, c.color, c.score_default).run());
    DW_TRY(ins->reset());
  }
  return {};
}

// A default rule whose category the user deleted is left out rather than
// failing on the foreign key: a missing category must not stop the program
// from starting.
Status seed_rules(Conn& conn) {
  auto ins = conn.prepare(
      "INSERT OR IGNORE INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled) "
      "SELECT ?1, ?2, ?3, ?4, ?5, 1 WHERE EXISTS (SELECT 1 FROM categories WHERE category_id = ?4)");
  if (!ins.ok()) return std::move(ins).take_error();
  for (const auto& r : default_rules()) {
    DW_TRY(ins->bind_all(r.rule_id, r.match_type, r.pattern, r.category_id, r.score).run());
    DW_TRY(ins->reset());
  }
  return {};
}

}  // namespace

std::span<const DefaultCategory> default_categories() { return kCategories; }

Result<std::shared_ptr<Database>> create_database(const std::filesystem::path& path) {
  auto opened = Database::open_connection(path);
  if (!opened.ok()) return opened;
  std::shared_ptr<Database> db = *opened;
  // Every statement runs in autocommit: each step is idempotent, so a start
  // that fails part-way is completed by the next one.
  {
    auto g = db->lock();
    DW_TRY(create_schema(g.conn()));
    DW_TRY(run_migrations(g.conn()));
    DW_TRY(seed_shield(g.conn()));
    DW_TRY(seed_event_count(g.conn()));
  }
  {
    auto g = db->lock();
    DW_TRY(seed_categories(g.conn()));
    DW_TRY(seed_rules(g.conn()));
  }
  return db;
}

Result<std::vector<std::string>> set_triggers_aside(Conn& conn, std::span<const char* const> names) {
  std::vector<std::string> set_aside;
  auto q = conn.prepare("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?1");
  if (!q.ok()) return std::move(q).take_error();
  for (const char* name : names) {
    q->bind(1, name);
    auto row = q->step();
    if (!row.ok()) return std::move(row).take_error();
    std::optional<std::string> sql;
    if (*row) sql = q->col_opt_text(0);
    DW_TRY(q->reset());
    if (!sql) continue;
    DW_TRY(conn.exec(std::string("DROP TRIGGER ") + name));
    set_aside.push_back(std::move(*sql));
  }
  return set_aside;
}

}  // namespace dw
