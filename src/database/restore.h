// Merging a downloaded page of synchronised records into the local tables.
//
// Each table is merged by its own operation under its own lock and
// transaction: a failing record rolls back that table's part of the page and
// leaves the tables merged before it committed. Times and dates are stored as
// the texts received.
#pragma once

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "database/database.h"
#include "records/sync.h"

namespace dw {

// Each returns its counter: one per record, except the add-only tables
// (events, point logs, shield usage), which count the rows actually added.
Result<std::uint64_t> restore_apps(Database& db, const std::vector<RestoreApp>& records);
Result<std::uint64_t> restore_categories(Database& db, const std::vector<RestoreCategory>& records);
Result<std::uint64_t> restore_user_app_categories(Database& db, const std::vector<RestoreUserAppCategory>& records);
Result<std::uint64_t> restore_rules(Database& db, const std::vector<RestoreRule>& records);
Result<std::uint64_t> restore_events(Database& db, const std::vector<RestoreEvent>& records);
Result<std::uint64_t> restore_daily_aggs(Database& db, const std::vector<RestoreDailyAgg>& records);
Result<std::uint64_t> restore_heatmap_hourly(Database& db, const std::vector<RestoreHeatmapHourly>& records);
Result<std::uint64_t> restore_goals(Database& db, const std::vector<RestoreGoal>& records);
Result<std::uint64_t> restore_goal_progress(Database& db, const std::vector<RestoreGoalProgress>& records);
Result<std::uint64_t> restore_user_achievements(Database& db, const std::vector<RestoreUserAchievement>& records);
Result<std::uint64_t> restore_check_ins(Database& db, const std::vector<RestoreCheckIn>& records);
Result<std::uint64_t> restore_streaks(Database& db, const std::vector<RestoreStreak>& records);
Result<std::uint64_t> restore_protection_shields(Database& db,
                                                 const std::vector<RestoreProtectionShield>& records);
Result<std::uint64_t> restore_user_levels(Database& db, const std::vector<RestoreUserLevel>& records);
Result<std::uint64_t> restore_point_logs(Database& db, const std::vector<RestorePointLog>& records);
Result<std::uint64_t> restore_shield_usage(Database& db, const std::vector<RestoreShieldUsage>& records);

// Runs the sixteen merges in document order (applications and categories
// before the rows that name them), skipping the lists that are not given, and
// stops at the first failing table with its database error.
Result<ImportResult> import_restore_data(Database& db, const RestoreData& data);

}  // namespace dw
