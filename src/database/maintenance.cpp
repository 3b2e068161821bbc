#include "database/maintenance.h"

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/log.h"
#include "database/activity_metrics.h"
#include "database/report_digest.h"

namespace dw {
namespace {

Result<std::int64_t> single_count(Conn& conn, const std::string& sql) {
  auto stmt = conn.prepare(sql);
  if (!stmt.ok()) return std::move(stmt).take_error();
  auto row = stmt->step();
  if (!row.ok()) return std::move(row).take_error();
  if (!*row) return err("query returned no rows");
  return stmt->col_int(0);
}

Result<std::int64_t> count_table_rows(Conn& conn, std::string_view table) {
  return single_count(conn, "SELECT COUNT(*) FROM " + std::string(table));
}

constexpr std::array<std::string_view, 3> kActivityTables = {"activity_events", "daily_agg", "heatmap_hourly"};
constexpr std::array<std::string_view, 9> kGamificationTables = {
    "user_achievements", "check_ins", "streaks",    "protection_shields", "shield_usage",
    "user_level",        "point_logs", "daily_quests", "goal_progress"};
// Events go before apps: the references of events to their application hold
// on every statement.
constexpr std::array<std::string_view, 16> kAllTables = {
    "activity_events", "daily_agg",  "heatmap_hourly", "user_achievements",   "check_ins",  "streaks",
    "protection_shields", "shield_usage", "user_level", "point_logs", "daily_quests", "goal_progress",
    "apps",            "user_app_categories", "goals", "settings"};

std::span<const std::string_view> tables_of(ClearScope scope) {
  switch (scope) {
    case ClearScope::activity:
      return kActivityTables;
    case ClearScope::gamification:
      return kGamificationTables;
    case ClearScope::all:
      break;
  }
  return kAllTables;
}

}  // namespace

std::optional<ClearScope> parse_clear_scope(std::string_view text) {
  if (text == "activity") return ClearScope::activity;
  if (text == "gamification") return ClearScope::gamification;
  if (text == "all") return ClearScope::all;
  return std::nullopt;
}

DatabaseInfo get_database_info(Database& db) {
  DatabaseInfo info;
  std::error_code ec;
  auto size = std::filesystem::file_size(db.path(), ec);
  if (!ec) info.size_bytes = size;
  bool counted = false;
  {
    auto guard = db.read();
    auto count = [&](const char* sql) {
      auto r = single_count(guard.conn(), sql);
      return r.ok() ? *r : 0;
    };
    // The kept count; without one, the rows are counted.
    auto kept = guard->prepare("SELECT events FROM event_totals WHERE id = 1");
    counted = kept.ok() && [&] {
      auto row = kept->step();
      return row.ok() && *row && !kept->is_null(0);
    }();
    info.event_count = counted ? kept->col_int(0) : count("SELECT COUNT(*) FROM activity_events");
    // The distinct local dates of active events, from the hourly digests.
    auto totals = history_totals(guard.conn(), &db);
    info.tracked_days = totals.ok() ? totals->days : 0;
    info.app_count = count("SELECT COUNT(*) FROM apps");
  }
  report_digest::store_pending(db);
  if (!counted) {
    auto guard = db.lock();
    (void)guard->exec("INSERT OR IGNORE INTO event_totals (id, events) SELECT 1, COUNT(*) FROM activity_events");
  }
  return info;
}

Status backup_database(Database& db, std::string_view dest_path) {
  // The save dialog has asked before replacing a file. The copy goes to a
  // new file beside the target (the engine writes only into a new or empty
  // one) and is renamed over it, so the target is either the whole backup
  // or left as it was.
  const std::filesystem::path dest{std::string(dest_path)};
  std::string temp = (dest.parent_path() / ("." + dest.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return err(std::strerror(errno));
  ::close(fd);
  Status copied = [&]() -> Status {
    auto guard = db.lock();
    auto stmt = guard->prepare("VACUUM INTO ?1");
    if (!stmt.ok()) return std::move(stmt).take_error();
    return stmt->bind(1, temp).run();
  }();
  if (copied.ok() && ::rename(temp.c_str(), dest.c_str()) != 0) copied = err(std::strerror(errno));
  if (!copied.ok()) ::unlink(temp.c_str());
  return copied;
}

Status clear_data(Database& db, ClearScope scope) {
  auto guard = db.lock();
  DW_TRY(with_transaction(guard.conn(), [&](Conn& conn) -> Status {
    for (auto table : tables_of(scope)) DW_TRY(conn.exec("DELETE FROM " + std::string(table)));
    return {};
  }));
  // The deletions are committed, which is what was asked: a failed
  // compaction only leaves the file at its old size.
  if (auto st = guard->exec("VACUUM"); !st.ok()) log::warn(log::kDatabase, "压缩数据库失败: " + st.error());
  return {};
}

Result<LocalDataCounts> get_local_data_counts(Database& db) {
  LocalDataCounts c;
  struct Entry {
    std::string_view table;
    std::int64_t LocalDataCounts::*field;
    bool absorb_failure;
  };
  const Entry entries[] = {
      {"apps", &LocalDataCounts::apps, false},
      {"categories", &LocalDataCounts::categories, false},
      {"activity_events", &LocalDataCounts::events, false},
      {"check_ins", &LocalDataCounts::check_ins, false},
      {"goals", &LocalDataCounts::goals, false},
      {"user_achievements", &LocalDataCounts::achievements, true},
      {"daily_agg", &LocalDataCounts::daily_aggs, false},
      {"heatmap_hourly", &LocalDataCounts::heatmap_hourly, false},
      {"rules", &LocalDataCounts::rules, false},
      {"streaks", &LocalDataCounts::streaks, false},
      {"point_logs", &LocalDataCounts::point_logs, false},
      {"user_level", &LocalDataCounts::user_levels, true},
      {"protection_shields", &LocalDataCounts::shields, false},
      {"goal_progress", &LocalDataCounts::goal_progress, false},
      {"user_app_categories", &LocalDataCounts::user_app_categories, false},
      {"shield_usage", &LocalDataCounts::shield_usage, false},
  };
  auto guard = db.lock();
  for (const auto& e : entries) {
    auto n = count_table_rows(guard.conn(), e.table);
    if (n.ok()) {
      c.*e.field = *n;
    } else if (!e.absorb_failure) {
      return std::move(n).take_error();
    }
  }
  return c;
}

}  // namespace dw
