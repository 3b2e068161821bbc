/*
 * Stores goals and their daily progress, and measures every goal for a day. Public functions take
 * the database lock and pass its connection to helpers that run on a held connection.
 * get_goals_with_progress keeps one lock throughout. It lists the goals, reads the day's focus,
 * active and efficiency figures once, and scans category seconds only at the first category goal.
 * It then compares each measured value with its target and writes one progress row per goal.
 * Progress rows are keyed by goal and date, and delete_goal removes a goal's rows along with it in
 * one transaction.
 */
#include "database/goals.h"

#include <fmt/format.h>

#include "database/activity_metrics.h"
#include "database/row_mapping.h"
#include "database/row_reader.h"
#include "lib/log.h"

namespace dw {
namespace {

// create_goal binds ?1 to ?10 in this order, so the columns and the bound values must change
// together.
constexpr const char* kGoalColumns =
    "goal_id, goal_type, name, target_value, target_unit, category_id, is_limit, enabled, created_at, updated_at";
// The list of goals selects the rowid after kGoalColumns, to name a row it
// leaves out.
constexpr int kGoalRowid = 10;

Result<std::vector<Goal>> list_goals(Conn& conn) {
  // Newest goals come first by created_at. The rowid is the eleventh selected column, index 10,
  // after the ten of kGoalColumns at 0 to 9.
  auto stmt = conn.prepare(fmt::format("SELECT {}, rowid FROM goals ORDER BY created_at DESC", kGoalColumns));
  if (!stmt.ok()) return std::move(stmt).take_error();
  return collect_rows(*stmt, map_goal_row, RowSource("goals", RowidColumn{kGoalRowid}));
}

// No row for the pair gives an empty optional, while a row that fails to map is an error, not an
// empty answer.
Result<std::optional<GoalProgress>> find_progress(Conn& conn, std::string_view goal_id, std::string_view date) {
  auto stmt = conn.prepare(
      "SELECT id, goal_id, date, current_value, target_value, completed, completed_at FROM goal_progress "
      "WHERE goal_id = ?1 AND date = ?2");
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind_all(goal_id, date);
  auto more = stmt->step();
  if (!more.ok()) return std::move(more).take_error();
  if (!*more) return std::optional<GoalProgress>();
  auto p = map_goal_progress_row(*stmt);
  if (!p.ok()) return std::move(p).take_error();
  return std::optional<GoalProgress>(std::move(*p));
}

// The id is built from goal_id, an underscore and the date: g1 on 2024-05-07 gives g1_2024-05-07.
// When the goal and date already have a row, only the value, the completed flag and its time
// change; id and target_value keep the day's first write.
Status upsert_progress(Conn& conn, const GoalProgress& p) {
  auto stmt = conn.prepare(
      "INSERT INTO goal_progress (id, goal_id, date, current_value, target_value, completed, completed_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(goal_id, date) DO UPDATE SET "
      "current_value = excluded.current_value, completed = excluded.completed, completed_at = excluded.completed_at");
  if (!stmt.ok()) return std::move(stmt).take_error();
  std::optional<std::string> completed_at;
  // Progress that is not completed writes NULL, which clears a stored completion time on update.
  if (p.completed_at) completed_at = timestamp_stored_text(*p.completed_at);
  return stmt->bind_all(p.goal_id + "_" + p.date, p.goal_id, p.date, p.current_value, p.target_value, p.completed,
                        completed_at)
      .run();
}

}  // namespace

Status create_goal(Database& db, const Goal& goal) {
  auto g = db.lock();
  auto stmt = g->prepare(fmt::format("INSERT INTO goals ({}) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                                     kGoalColumns));
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt
      ->bind_all(goal.goal_id, enum_name(goal.goal_type), goal.name, goal.target_value, goal.target_unit,
                 goal.category_id, goal.is_limit, goal.enabled, timestamp_stored_text(goal.created_at),
                 timestamp_stored_text(goal.updated_at))
      .run();
}

Result<std::vector<Goal>> get_all_goals(Database& db) {
  auto g = db.lock();
  return list_goals(g.conn());
}

// created_at is left alone, and updated_at is taken from `now`, not from the goal.
Status update_goal(Database& db, const Goal& goal, SysTime now) {
  auto g = db.lock();
  auto stmt = g->prepare(
      "UPDATE goals SET goal_type = ?2, name = ?3, target_value = ?4, target_unit = ?5, category_id = ?6, "
      "is_limit = ?7, enabled = ?8, updated_at = ?9 WHERE goal_id = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt
      ->bind_all(goal.goal_id, enum_name(goal.goal_type), goal.name, goal.target_value, goal.target_unit,
                 goal.category_id, goal.is_limit, goal.enabled, timestamp_stored_text(now))
      .run();
}

Status delete_goal(Database& db, std::string_view goal_id) {
  auto g = db.lock();
  // Both deletions run in one transaction; a failure in the first returns before the second runs.
  return with_transaction(g.conn(), [&](Conn& conn) -> Status {
    for (const char* sql : {"DELETE FROM goals WHERE goal_id = ?1", "DELETE FROM goal_progress WHERE goal_id = ?1"}) {
      auto stmt = conn.prepare(sql);
      if (!stmt.ok()) return std::move(stmt).take_error();
      DW_TRY(stmt->bind(1, goal_id).run());
    }
    return {};
  });
}

Result<std::vector<GoalWithProgress>> get_goals_with_progress(Database& db, std::string_view date, SysTime now) {
  // One hold for the whole measurement: every goal is measured against the
  // same events.
  auto g = db.lock();
  Conn& conn = g.conn();
  auto goals = list_goals(conn);
  if (!goals.ok()) return std::move(goals).take_error();
  auto totals = day_figures(conn, date);
  if (!totals.ok()) return std::move(totals).take_error();
  // The efficiency percent is truncated to an integer and saturates at the int64 range, so 73.9
  // gives 73.
  const std::int64_t efficiency = truncate_saturating<std::int64_t>(totals->efficiency_percent());
  // Category seconds of the day, read once when some goal measures a category.
  std::optional<DayActivity> day;

  std::vector<GoalWithProgress> out;
  out.reserve(goals->size());
  for (Goal& goal : *goals) {
    std::int64_t actual = 0;
    switch (goal.goal_type) {
      case GoalType::daily_focus: actual = totals->focus_sec; break;
      case GoalType::daily_active: actual = totals->active_sec; break;
      case GoalType::efficiency: actual = efficiency; break;
      case GoalType::category_limit:
      case GoalType::category_target:
        if (goal.category_id) {
          // The category scan runs at the first category goal that has a category and is reused
          // for the rest. A category with no seconds that day counts as 0.
          if (!day) {
            auto scanned = scan_day(conn, date);
            if (!scanned.ok()) return std::move(scanned).take_error();
            day = std::move(*scanned);
          }
          auto it = day->category_sec.find(*goal.category_id);
          actual = it == day->category_sec.end() ? 0 : it->second;
        }
        break;
    }
    // A failed read stops the whole list, unlike a failed write below.
    auto stored = find_progress(conn, goal.goal_id, date);
    if (!stored.ok()) return std::move(stored).take_error();

    GoalProgress p;
    p.id = goal.goal_id + "_" + std::string(date);
    p.goal_id = goal.goal_id;
    p.date = std::string(date);
    p.current_value = actual;
    p.target_value = goal.target_value;
    // A category goal without its category measures nothing, so it can
    // never be met: a limit of "no time at all" would otherwise hold daily.
    const bool measurable =
        goal.category_id || (goal.goal_type != GoalType::category_limit && goal.goal_type != GoalType::category_target);
    // A limit is met at or below its target, and a target at or above it: against 3600, 1800
    // seconds meets a limit and misses a target.
    p.completed = measurable && (goal.is_limit ? actual <= goal.target_value : actual >= goal.target_value);
    // A goal met earlier keeps its first completion time: met at 10:00 and measured again at
    // 15:00, it still shows 10:00. A goal no longer met carries no time, and the write clears the
    // stored one.
    if (p.completed) p.completed_at = (*stored && (*stored)->completed_at) ? *(*stored)->completed_at : now;

    // The answer stays right when the row cannot be written; the next
    // measurement writes it again.
    if (auto st = upsert_progress(conn, p); !st.ok())
      log::warn(log::kDatabase, fmt::format("保存目标进度失败: {}", st.error()));
    out.push_back(GoalWithProgress{std::move(goal), std::move(p)});
  }
  return out;
}

Result<std::optional<GoalProgress>> get_goal_progress(Database& db, std::string_view goal_id, std::string_view date) {
  auto g = db.lock();
  return find_progress(g.conn(), goal_id, date);
}

Status upsert_goal_progress(Database& db, const GoalProgress& progress) {
  auto g = db.lock();
  return upsert_progress(g.conn(), progress);
}

}  // namespace dw
