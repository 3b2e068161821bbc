// The upload feeds: each reads one synchronised table whole, or the rows after
// the caller's cursor. Feeds only read and keep no state; the cursor belongs
// to the caller. A row that cannot be read is left out; a failing step fails
// the feed, so a cut-off table is never uploaded as if it were complete.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "database/database.h"
#include "database/achievements.h"
#include "database/tracking.h"
#include "records/focus.h"
#include "records/gamification.h"
#include "records/gamification_results.h"
#include "records/sync.h"
#include "records/tracking.h"

namespace dw {

// The activity event as the events feed sends it (times in UTC with "Z").
Json to_json(const ActivityEvent& e);
Json to_json(const UserAchievement& u);

// Row mappers of the feed statements (columns in the order of each SELECT).
// date, hour, active_sec, idle_sec, score_avg.
Result<HeatmapHourly> map_heatmap_hourly_row(const Stmt& row);
// date, total_active_sec, total_idle_sec, focus_sec, score_sum, top_app_ids, updated_at.
Result<DailyAgg> map_daily_agg_row(const Stmt& row);
// achievement_id, unlocked_at, progress, notified.
Result<UserAchievement> map_user_achievement_row(const Stmt& row);
// log_id, source, points, description, created_at. An entry without
// description is sent with an empty one.
Result<PointLog> map_point_log_sync_row(const Stmt& row);
// date, used_at.
Result<ShieldUsage> map_shield_usage_row(const Stmt& row);

// Ordered by rule_id.
Result<std::vector<Rule>> get_all_rules(Database& db);
// By date, then hour. With since: the rows dated on or after the UTC date
// SQLite's date() takes from it (none when it cannot read it).
Result<std::vector<HeatmapHourly>> get_heatmap_hourly_since(Database& db, const std::optional<std::string>& since);
Result<std::vector<HeatmapHourly>> get_all_heatmap_hourly(Database& db);
// By date. With since: updated_at sorts after it as text.
Result<std::vector<DailyAgg>> get_daily_aggs_since(Database& db, const std::optional<std::string>& since);
Result<std::vector<DailyAgg>> get_all_daily_aggs(Database& db);
// By ts_start. With since: ts_start sorts after it as text.
Result<std::vector<ActivityEvent>> get_events_since(Database& db, const std::optional<std::string>& since);
// The same events read in parts: by ts_start, then row, at most `limit` of
// them, and with `after_id` only those after that event in this order (fails
// when that event no longer exists, so that no part is skipped). A part is
// shorter than `limit` only at the end of the table: rows that cannot be read
// are left out and the reading goes on past them.
Result<std::vector<ActivityEvent>> get_events_part(Database& db, const std::optional<std::string>& since,
                                                   const std::optional<std::string>& after_id, std::int64_t limit);

// A place in the events feed's order: the start as stored (whatever its
// storage class, NULL included, so that a part resumes right after an
// unreadable row too) and the row id.
struct EventPosition {
  StoredValue ts_start;
  std::int64_t rowid = 0;
};
// The place of an event (fails when it no longer exists).
Result<EventPosition> event_position(Database& db, const std::string& id);
// Rows of the events feed after `after` (and, with since, whose start sorts
// after it), until `rows` rows are read or `events` of them are readable: the
// readable ones as events, how many rows were read in all and where the last
// of them stands, readable or not, so that the next part starts past it.
struct EventRows {
  std::vector<ActivityEvent> events;
  std::size_t read = 0;
  std::optional<EventPosition> end;
};
Result<EventRows> read_event_rows(Database& db, const std::optional<std::string>& since,
                                  const std::optional<EventPosition>& after, std::uint64_t rows,
                                  std::size_t events = std::numeric_limits<std::size_t>::max());
// The statements such a read runs, in order; each is a seek on the start
// index in the feed's order.
std::vector<std::string> event_read_statements(const std::optional<std::string>& since,
                                               const std::optional<EventPosition>& after);
// By sort_order, then name.
Result<std::vector<Category>> get_all_categories(Database& db);
// In table order.
Result<std::vector<AppInfo>> get_all_apps(Database& db);

// By date.
Result<std::vector<CheckIn>> get_all_check_ins(Database& db);
// In table order.
Result<std::vector<UserAchievement>> get_all_user_achievements(Database& db);
// By created_at. With since: created_at sorts after it as text.
Result<std::vector<PointLog>> get_point_logs_since(Database& db, const std::optional<std::string>& since);
// By start_date.
Result<std::vector<Streak>> get_all_streaks(Database& db);
// By date. With since: date sorts after it as text (a time text whose first
// ten characters are a date leaves out that date).
Result<std::vector<GoalProgress>> get_goal_progress_since(Database& db, const std::optional<std::string>& since);
// By date.
Result<std::vector<ShieldUsage>> get_all_shield_usage(Database& db);

// "data:image/png;base64," and the Base64 of the file's bytes, or nothing when
// the file cannot be read. The content is not examined.
std::optional<std::string> icon_data_url(const std::string& path);

}  // namespace dw
