/*
 * Keeps each local day's three quests in the daily_quests table: it creates them on the first
 * request from a pick seeded by the date, updates the progress of those not yet completed, and
 * pays one bonus once all are completed. get_daily_quests holds the database lock for its whole
 * run. It counts today's rows, creates them in one transaction if there are none, loads them, and
 * measures each incomplete quest from goal_progress or from one shared day scan. It then writes
 * every measurement in one transaction and reads the rows back. claim_quest_bonus checks and pays
 * inside one transaction. fail wraps errors from both with a fixed prefix.
 */
#include "database/quests.h"

#include <fmt/format.h>

#include <ctime>
#include <numeric>

#include "database/activity_metrics.h"
#include "database/gamification.h"
#include "database/row_reader.h"

namespace dw {
namespace {

// Produces "prefix: cause"; the failed-bonus test expects exactly this shape.
Error fail(std::string_view what, const std::string& cause) { return err(fmt::format("{}: {}", what, cause)); }

// Rows come in id order, which is the order create_on inserted them, so a day's list follows its
// pick (test: {3, 0, 2} loads as efficiency_80, focus_30m, app_variety).
Result<std::vector<DailyQuest>> load_on(Conn& conn, std::string_view date) {
  auto stmt = conn.prepare(
      "SELECT quest_type, target_value, reward_points, current_value, completed, bonus_claimed FROM daily_quests "
      "WHERE date = ?1 ORDER BY id");
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind(1, date);
  return collect_rows_strict(*stmt, [](const Stmt& row) -> Result<DailyQuest> {
    DailyQuest q;
    DW_READ(q.quest_type, row_text(row, 0));
    DW_READ(q.target_value, row_int(row, 1));
    DW_READ(q.reward_points, row_small_int(row, 2));
    DW_READ(q.current_value, row_int(row, 3));
    DW_READ(q.completed, row_stored_flag(row, 4));
    DW_READ(q.bonus_claimed, row_stored_flag(row, 5));
    return q;
  });
}

// The SQL must take the date as ?1 and yield one row; a query that yields no row gives 0 instead
// of an error.
Result<std::int64_t> count_on(Conn& conn, const char* sql, std::string_view date) {
  auto stmt = conn.prepare(sql);
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind(1, date);
  auto more = stmt->step();
  if (!more.ok()) return std::move(more).take_error();
  if (!*more) return std::int64_t{0};
  return row_int(*stmt, 0);
}

// Local wall time without offset, as the quests store their completion.
std::string local_wall_text(SysTime now) {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
  std::tm tm{};
  // Follows the process's time zone, which is why the tests pin the zone before calling.
  localtime_r(&t, &tm);
  // In UTC, 2026-04-23 12:00:00Z gives "2026-04-23T12:00:00", as the test checks.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

// All three inserts share one transaction, so a day never gets only some of its quests; OR IGNORE
// turns a conflicting insert into a no-op instead of an error.
Status create_on(Conn& conn, std::string_view date) {
  return with_transaction(conn, [&](Conn& c) -> Status {
    auto stmt = c.prepare(
        "INSERT OR IGNORE INTO daily_quests (date, quest_type, target_value, reward_points) VALUES (?1, ?2, ?3, ?4)");
    if (!stmt.ok()) return std::move(stmt).take_error();
    for (std::size_t i : pick_daily_quests(date)) {
      const QuestDef& q = DAILY_QUEST_DEFS[i];
      DW_TRY(stmt->bind_all(date, q.quest_type, q.target, q.reward_points).run());
      // The prepared statement must be reset before it is bound and run again for the next quest.
      DW_TRY(stmt->reset());
    }
    return {};
  });
}

}  // namespace

// A base-31 hash of the date's bytes seeds a 64-bit multiply-add generator that drives a
// Fisher–Yates shuffle of 0..6. The first three shuffled positions are returned, so they are
// always distinct. Unsigned overflow wraps, so text of any length is fine.
std::array<std::size_t, 3> pick_daily_quests(std::string_view date) {
  std::uint64_t state = 0;
  for (unsigned char c : date) state = state * 31 + c;
  std::array<std::size_t, 7> order;
  std::iota(order.begin(), order.end(), 0);
  for (std::size_t i = 6; i >= 1; --i) {
    state = state * 0x5851F42D4C957F2DULL + 1;
    // j falls in [0, i], taken from the state's high bits.
    std::size_t j = static_cast<std::size_t>((state >> 33) % (i + 1));
    std::swap(order[i], order[j]);
  }
  return {order[0], order[1], order[2]};
}

Result<std::vector<DailyQuest>> load_daily_quests(Database& db, std::string_view date) {
  auto g = db.lock();
  return load_on(g.conn(), date);
}

Result<std::vector<DailyQuest>> get_daily_quests(Database& db, SysTime now) {
  const std::string today = local_date_text(now);
  auto g = db.lock();
  Conn& conn = g.conn();
  // The day's quests are created together, so a failure never leaves a day
  // with fewer than three.
  auto existing = count_on(conn, "SELECT COUNT(*) FROM daily_quests WHERE date = ?1", today);
  // A failed count is treated like an empty day, so creation is tried rather than the error
  // returned.
  if (!existing.ok() || *existing == 0) {
    if (auto st = create_on(conn, today); !st.ok()) return fail("生成每日任务失败", st.error());
  }
  auto quests = load_on(conn, today);
  if (!quests.ok()) return fail("检查任务进度失败", quests.error());

  // One timestamp serves the whole call. The UPDATE sets completed_at only while it is NULL, so
  // the first completion time stays (test: 12:00 survives the 13:00 call).
  const std::string completed_at = local_wall_text(now);
  std::optional<DayActivity> day;
  struct Measured {
    std::string quest_type;
    std::int64_t value;
    bool completed;
  };
  std::vector<Measured> measured;
  for (const auto& q : *quests) {
    // Completed quests are skipped, so their value freezes at the measurement that completed them.
    if (q.completed) continue;
    const std::string& t = q.quest_type;
    std::int64_t value = 0;
    if (t == "goal_complete") {
      auto n = count_on(conn, "SELECT COUNT(*) FROM goal_progress WHERE date = ?1 AND completed = 1", today);
      if (!n.ok()) return fail("检查任务进度失败", n.error());
      value = *n;
    } else if (t == "focus_30m" || t == "active_1h" || t == "app_variety" || t == "efficiency_80" ||
               t == "cat_variety" || t == "early_start") {
      // scan_day runs at most once per call, and only when some quest needs it.
      if (!day) {
        auto scanned = scan_day(conn, today);
        if (!scanned.ok()) return fail("检查任务进度失败", scanned.error());
        day = std::move(*scanned);
      }
      if (t == "focus_30m") value = day->focus_sec;
      else if (t == "active_1h") value = day->active_sec;
      else if (t == "app_variety") value = static_cast<std::int64_t>(day->apps.size());
      else if (t == "efficiency_80") value = truncate_saturating<std::int64_t>(day->efficiency_percent());
      else if (t == "cat_variety") value = static_cast<std::int64_t>(day->category_sec.size());
      else value = !day->first_start.empty() && day->first_start < "09:00:00" ? 1 : 0;
    }
    // An unmatched quest type keeps the value 0 and is still written back.
    measured.push_back({t, value, value >= q.target_value});
  }
  if (!measured.empty()) {
    // The UPDATE matches on date and quest_type, so each type must appear once per date.
    auto st = with_transaction(conn, [&](Conn& c) -> Status {
      auto stmt = c.prepare(
          "UPDATE daily_quests SET current_value = ?1, completed = ?2, completed_at = CASE WHEN ?2 = 1 AND "
          "completed_at IS NULL THEN ?3 ELSE completed_at END WHERE date = ?4 AND quest_type = ?5");
      if (!stmt.ok()) return std::move(stmt).take_error();
      for (const auto& m : measured) {
        DW_TRY(stmt->bind_all(m.value, m.completed, completed_at, today, m.quest_type).run());
        DW_TRY(stmt->reset());
      }
      return {};
    });
    if (!st.ok()) return fail("检查任务进度失败", st.error());
  }
  // Re-reads so that quests completed earlier come back with their stored values alongside the new
  // ones.
  auto final_list = load_on(conn, today);
  if (!final_list.ok()) return fail("获取每日任务失败", final_list.error());
  return final_list;
}

Result<bool> claim_quest_bonus(Database& db, SysTime now) {
  const std::string today = local_date_text(now);
  auto g = db.lock();
  // Counting and flagging happen in one transaction under the lock, so two claims can never both
  // see the bonus unclaimed.
  auto granted = with_transaction(g.conn(), [&](Conn& conn) -> Result<bool> {
    auto total = count_on(conn, "SELECT COUNT(*) FROM daily_quests WHERE date = ?1", today);
    if (!total.ok()) return std::move(total).take_error();
    auto done = count_on(conn, "SELECT COUNT(*) FROM daily_quests WHERE date = ?1 AND completed = 1", today);
    if (!done.ok()) return std::move(done).take_error();
    // COALESCE makes a day without rows read as unclaimed; MAX is 1 once any row is flagged.
    auto claimed = count_on(conn, "SELECT COALESCE(MAX(bonus_claimed), 0) FROM daily_quests WHERE date = ?1", today);
    if (!claimed.ok()) return std::move(claimed).take_error();
    // Returns false, not an error, when the day has no quests, when any quest is incomplete, or
    // when the bonus is already claimed.
    if (*total < 1 || *done != *total || *claimed != 0) return false;
    auto stmt = conn.prepare("UPDATE daily_quests SET bonus_claimed = 1 WHERE date = ?1");
    if (!stmt.ok()) return std::move(stmt).take_error();
    DW_TRY(stmt->bind(1, today).run());
    // The flag and the points land together: a bonus is never marked
    // claimed without being paid.
    auto level = add_points_on(conn, PointSource::check_in, QUEST_BONUS_POINTS, "Daily Quest Bonus", now);
    if (!level.ok()) return std::move(level).take_error();
    return true;
  });
  if (!granted.ok()) return fail("检查 bonus 失败", granted.error());
  return granted;
}

}  // namespace dw
