#include "database/sync_feeds.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "database/row_mapping.h"
#include "database/row_reader.h"
#include "records/values.h"

namespace dw {
namespace {

// One statement on a read connection: prepare, bind the cursor when there is
// one, collect every readable row.
template <class F>
auto run_feed(Database& db, const char* all_sql, const char* since_sql, const std::optional<std::string>& since,
              F&& map, RowSource source) -> decltype(collect_rows(std::declval<Stmt&>(), map, source)) {
  auto guard = db.read();
  auto stmt = guard->prepare(since ? since_sql : all_sql);
  if (!stmt.ok()) return std::move(stmt).take_error();
  if (since) stmt->bind(1, *since);
  return collect_rows(*stmt, map, source);
}

template <class F>
auto run_feed(Database& db, const char* sql, F&& map, RowSource source) {
  return run_feed(db, sql, sql, std::nullopt, std::forward<F>(map), source);
}

// Each feed selects the rowid after the record's columns: a row left out is
// named by it (see RowSource).
constexpr const char* kHeatmapAll =
    "SELECT date, hour, active_sec, idle_sec, score_avg, rowid FROM heatmap_hourly ORDER BY date, hour";
constexpr const char* kHeatmapSince =
    "SELECT date, hour, active_sec, idle_sec, score_avg, rowid FROM heatmap_hourly WHERE date >= date(?1) "
    "ORDER BY date, hour";
constexpr const char* kDailyAll =
    "SELECT date, total_active_sec, total_idle_sec, focus_sec, score_sum, top_app_ids, updated_at, rowid "
    "FROM daily_agg ORDER BY date";
constexpr const char* kDailySince =
    "SELECT date, total_active_sec, total_idle_sec, focus_sec, score_sum, top_app_ids, updated_at, rowid "
    "FROM daily_agg WHERE updated_at > ?1 ORDER BY date";
constexpr const char* kEventsAll =
    "SELECT id, ts_start, ts_end, app_id, window_title_hash, url_domain, page_title, input_active, idle, rowid "
    "FROM activity_events ORDER BY ts_start";
constexpr const char* kEventsSince =
    "SELECT id, ts_start, ts_end, app_id, window_title_hash, url_domain, page_title, input_active, idle, rowid "
    "FROM activity_events WHERE ts_start > ?1 ORDER BY ts_start";
constexpr int kEventRowid = 9;
constexpr const char* kPointLogsAll =
    "SELECT log_id, source, points, description, created_at, rowid FROM point_logs ORDER BY created_at";
constexpr const char* kPointLogsSince =
    "SELECT log_id, source, points, description, created_at, rowid FROM point_logs WHERE created_at > ?1 "
    "ORDER BY created_at";
constexpr const char* kGoalProgressAll =
    "SELECT id, goal_id, date, current_value, target_value, completed, completed_at, rowid FROM goal_progress "
    "ORDER BY date";
constexpr const char* kGoalProgressSince =
    "SELECT id, goal_id, date, current_value, target_value, completed, completed_at, rowid FROM goal_progress "
    "WHERE date > ?1 ORDER BY date";

}  // namespace

Json to_json(const ActivityEvent& e) {
  Json j = Json::object();
  j["id"] = e.id;
  j["tsStart"] = json_timestamp(e.ts_start);
  j["tsEnd"] = json_timestamp(e.ts_end);
  j["appId"] = e.app_id;
  j["windowTitleHash"] = json_opt_text(e.window_title_hash);
  j["urlDomain"] = json_opt_text(e.url_domain);
  j["pageTitle"] = json_opt_text(e.page_title);
  j["inputActive"] = e.input_active;
  j["idle"] = e.idle;
  return j;
}

Json to_json(const UserAchievement& u) {
  Json j = Json::object();
  j["achievementId"] = u.achievement_id;
  j["unlockedAt"] = json_timestamp(u.unlocked_at);
  j["progress"] = u.progress;
  j["notified"] = u.notified;
  return j;
}

Result<HeatmapHourly> map_heatmap_hourly_row(const Stmt& row) {
  HeatmapHourly h;
  DW_READ(h.date, row_text(row, 0));
  DW_READ(h.hour, row_small_int(row, 1));
  DW_READ(h.active_sec, row_int(row, 2));
  DW_READ(h.idle_sec, row_int(row, 3));
  DW_READ(h.score_avg, row_real(row, 4));
  return h;
}

Result<DailyAgg> map_daily_agg_row(const Stmt& row) {
  DailyAgg d;
  DW_READ(d.date, row_text(row, 0));
  DW_READ(d.total_active_sec, row_int(row, 1));
  DW_READ(d.total_idle_sec, row_int(row, 2));
  DW_READ(d.focus_sec, row_int(row, 3));
  DW_READ(d.score_sum, row_real(row, 4));
  DW_READ(d.top_app_ids, row_opt_text(row, 5));
  DW_READ(d.updated_at, row_text(row, 6));
  return d;
}

Result<UserAchievement> map_user_achievement_row(const Stmt& row) {
  UserAchievement u;
  DW_READ(u.achievement_id, row_text(row, 0));
  DW_READ(u.unlocked_at, row_timestamp(row, 1));
  DW_READ(u.progress, row_small_int(row, 2));
  DW_READ(u.notified, row_stored_flag(row, 3));
  return u;
}

Result<PointLog> map_point_log_sync_row(const Stmt& row) {
  PointLog p;
  DW_READ(p.log_id, row_text(row, 0));
  DW_READ(p.source, row_enum_from_json_name<PointSource>(row, 1));
  DW_READ(p.points, row_int(row, 2));
  // A log written without a description is sent with an empty one: a row
  // the feed skipped would never reach the account.
  std::optional<std::string> description;
  DW_READ(description, row_opt_text(row, 3));
  p.description = std::move(description).value_or("");
  DW_READ(p.created_at, row_timestamp(row, 4));
  return p;
}

Result<ShieldUsage> map_shield_usage_row(const Stmt& row) {
  ShieldUsage s;
  DW_READ(s.date, row_text(row, 0));
  DW_READ(s.used_at, row_text(row, 1));
  return s;
}

Result<std::vector<Rule>> get_all_rules(Database& db) {
  return run_feed(db,
                  "SELECT rule_id, match_type, pattern, category_id, productivity_score, enabled, rowid FROM rules "
                  "ORDER BY rule_id",
                  map_rule_row, RowSource("rules", RowidColumn{6}));
}

Result<std::vector<HeatmapHourly>> get_heatmap_hourly_since(Database& db, const std::optional<std::string>& since) {
  return run_feed(db, kHeatmapAll, kHeatmapSince, since, map_heatmap_hourly_row,
                  RowSource("heatmap_hourly", RowidColumn{5}, 0, 1));
}

Result<std::vector<HeatmapHourly>> get_all_heatmap_hourly(Database& db) {
  return get_heatmap_hourly_since(db, std::nullopt);
}

Result<std::vector<DailyAgg>> get_daily_aggs_since(Database& db, const std::optional<std::string>& since) {
  return run_feed(db, kDailyAll, kDailySince, since, map_daily_agg_row, RowSource("daily_agg", RowidColumn{7}));
}

Result<std::vector<DailyAgg>> get_all_daily_aggs(Database& db) { return get_daily_aggs_since(db, std::nullopt); }

Result<std::vector<ActivityEvent>> get_events_since(Database& db, const std::optional<std::string>& since) {
  return run_feed(db, kEventsAll, kEventsSince, since, map_activity_event_row,
                  RowSource("activity_events", RowidColumn{kEventRowid}));
}

namespace {
// The place of the statement's current row, from its start and row id
// columns, read without converting the start.
Result<EventPosition> position_of(const Stmt& row, int start_col, int rowid_col) {
  EventPosition at{row.col_value(start_col), row.col_int(rowid_col)};
  if (!at.ts_start.raw()) return err("out of memory keeping the events feed's place");
  return at;
}

// The events feed's rows with their row id last, in the feed's order: by
// start, then row. The start index holds the row id too, so that order needs
// no sorting.
constexpr const char* kEventRows =
    "SELECT id, ts_start, ts_end, app_id, window_title_hash, url_domain, page_title, input_active, idle, rowid "
    "FROM activity_events ";

// One statement of a read and what it binds: ?1 is the start (as stored, or
// since as text), ?2 the row id.
struct EventSegment {
  const char* where;
  const StoredValue* start = nullptr;
  const std::string* text = nullptr;
  std::optional<std::int64_t> rowid;
};

// Whether a stored start sorts after the text `since` in SQLite's order of
// values (NULL, then numbers, then texts byte by byte, then blobs).
bool sorts_after(const StoredValue& start, const std::string& since) {
  auto* v = const_cast<sqlite3_value*>(start.raw());
  switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT: {
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
      const std::string_view text(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
      return text > std::string_view(since);
    }
    case SQLITE_BLOB: return true;
    default: return false;
  }
}

// A read of the feed after `after` and since, as statements that each seek on
// the start index. A read resumes after a place as two of them: the rest of
// the rows that share its start (by row id), then the rows whose start sorts
// after it. A NULL start needs both as well: no comparison with NULL is ever
// true, so "(ts_start, rowid) > (NULL, …)" would end the feed there. With
// since as well, the later of the two bounds is the only one: two lower
// bounds on one column leave the seek to one of them, and the rows between
// would be walked past one by one.
std::vector<EventSegment> event_segments(const std::optional<std::string>& since,
                                         const std::optional<EventPosition>& after) {
  constexpr const char* kAfterStart = "WHERE ts_start > ?1 ORDER BY ts_start, rowid";
  const bool from_place = after && (!since || sorts_after(after->ts_start, *since));
  if (from_place) {
    const bool null_start = sqlite3_value_type(const_cast<sqlite3_value*>(after->ts_start.raw())) == SQLITE_NULL;
    return {EventSegment{"WHERE ts_start IS ?1 AND rowid > ?2 ORDER BY ts_start, rowid", &after->ts_start, nullptr,
                         after->rowid},
            null_start ? EventSegment{"WHERE ts_start IS NOT NULL ORDER BY ts_start, rowid"}
                       : EventSegment{kAfterStart, &after->ts_start}};
  }
  if (since) return {EventSegment{kAfterStart, nullptr, &*since}};
  return {EventSegment{"ORDER BY ts_start, rowid"}};
}
}  // namespace

std::vector<std::string> event_read_statements(const std::optional<std::string>& since,
                                               const std::optional<EventPosition>& after) {
  std::vector<std::string> out;
  for (const auto& segment : event_segments(since, after)) out.push_back(std::string(kEventRows) + segment.where);
  return out;
}

Result<EventPosition> event_position(Database& db, const std::string& id) {
  auto guard = db.read();
  auto anchor = guard->prepare("SELECT ts_start, rowid FROM activity_events WHERE id = ?1");
  if (!anchor.ok()) return std::move(anchor).take_error();
  anchor->bind(1, id);
  auto row = anchor->step();
  if (!row.ok()) return std::move(row).take_error();
  if (!*row) return err(fmt::format("the event {} to continue after no longer exists", id));
  return position_of(*anchor, 0, 1);
}

Result<EventRows> read_event_rows(Database& db, const std::optional<std::string>& since,
                                  const std::optional<EventPosition>& after, std::uint64_t rows,
                                  std::size_t events) {
  // On a read connection like the other feeds: the tracker never waits for a
  // part.
  auto guard = db.read();
  EventRows out;
  SkippedRows skipped(RowSource("activity_events", RowidColumn{kEventRowid}));
  auto done = [&] { return out.read >= rows || out.events.size() >= events; };
  for (const auto& segment : event_segments(since, after)) {
    auto stmt = guard->prepare(std::string(kEventRows) + segment.where);
    if (!stmt.ok()) return std::move(stmt).take_error();
    if (segment.start) stmt->bind(1, *segment.start);
    if (segment.text) stmt->bind(1, *segment.text);
    if (segment.rowid) stmt->bind(2, *segment.rowid);
    while (!done()) {
      auto more = stmt->step();
      if (!more.ok()) return std::move(more).take_error();
      if (!*more) break;
      ++out.read;
      auto end = position_of(*stmt, 1, kEventRowid);
      if (!end.ok()) return std::move(end).take_error();
      out.end = std::move(*end);
      auto mapped = map_activity_event_row(*stmt);
      if (mapped.ok()) {
        out.events.push_back(std::move(*mapped));
      } else {
        skipped.note(*stmt, mapped.error());
      }
    }
    if (done()) break;
  }
  return out;
}

Result<std::vector<ActivityEvent>> get_events_part(Database& db, const std::optional<std::string>& since,
                                                   const std::optional<std::string>& after_id, std::int64_t limit) {
  std::optional<EventPosition> after;
  if (after_id) {
    auto at = event_position(db, *after_id);
    if (!at.ok()) return std::move(at).take_error();
    after = std::move(*at);
  }
  // One read stepped until the part is full: the rows left out cost a step
  // each, never a statement of their own.
  auto part = read_event_rows(db, since, after, std::numeric_limits<std::uint64_t>::max(),
                              static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
  if (!part.ok()) return std::move(part).take_error();
  return std::move(part->events);
}

Result<std::vector<Category>> get_all_categories(Database& db) {
  return run_feed(db,
                  "SELECT category_id, name, color, score_default, icon, description, is_custom, sort_order, rowid "
                  "FROM categories ORDER BY sort_order, name",
                  map_category_row, RowSource("categories", RowidColumn{8}));
}

Result<std::vector<AppInfo>> get_all_apps(Database& db) {
  return run_feed(db,
                  "SELECT app_id, process_name, display_name, icon_path, bundle_id, bundle_path, exe_path, "
                  "desktop_id, rowid FROM apps",
                  map_app_row, RowSource("apps", RowidColumn{8}));
}

Result<std::vector<CheckIn>> get_all_check_ins(Database& db) {
  return run_feed(db,
                  "SELECT date, active_sec, focus_sec, efficiency, is_valid, is_makeup, created_at, tier, "
                  "base_points, bonus_multiplier, total_points, rowid FROM check_ins ORDER BY date",
                  map_check_in_row, RowSource("check_ins", RowidColumn{11}));
}

Result<std::vector<UserAchievement>> get_all_user_achievements(Database& db) {
  return run_feed(db, "SELECT achievement_id, unlocked_at, progress, notified, rowid FROM user_achievements",
                  map_user_achievement_row, RowSource("user_achievements", RowidColumn{4}));
}

Result<std::vector<PointLog>> get_point_logs_since(Database& db, const std::optional<std::string>& since) {
  return run_feed(db, kPointLogsAll, kPointLogsSince, since, map_point_log_sync_row,
                  RowSource("point_logs", RowidColumn{5}));
}

Result<std::vector<Streak>> get_all_streaks(Database& db) {
  return run_feed(db,
                  "SELECT streak_id, start_date, end_date, length, is_current, rewards_claimed, rowid FROM streaks "
                  "ORDER BY start_date",
                  map_streak_row, RowSource("streaks", RowidColumn{6}));
}

Result<std::vector<GoalProgress>> get_goal_progress_since(Database& db, const std::optional<std::string>& since) {
  return run_feed(db, kGoalProgressAll, kGoalProgressSince, since, map_goal_progress_row,
                  RowSource("goal_progress", RowidColumn{7}));
}

Result<std::vector<ShieldUsage>> get_all_shield_usage(Database& db) {
  return run_feed(db, "SELECT date, used_at, rowid FROM shield_usage ORDER BY date", map_shield_usage_row,
                  RowSource("shield_usage", RowidColumn{2}));
}

std::optional<std::string> icon_data_url(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool failed = std::ferror(f) != 0;  // a directory opens but fails on read
  std::fclose(f);
  if (failed) return std::nullopt;
  std::string out = "data:image/png;base64,";
  if (bytes.empty()) return out;
  const std::size_t len = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string b64(len, '\0');
  sodium_bin2base64(b64.data(), len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  b64.resize(len - 1);  // the encoder's terminating NUL
  return out + b64;
}

}  // namespace dw
