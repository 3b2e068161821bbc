// Check-ins, streaks, protection shields, the point ledger and levels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "database/database.h"
#include "records/gamification.h"
#include "records/gamification_results.h"

namespace dw {

// ---- Rules of the daily check-in ------------------------------------------------

struct StreakMilestone {
  std::int32_t days;
  std::int32_t reward;
};
inline constexpr std::array<StreakMilestone, 5> STREAK_MILESTONES = {
    {{7, 50}, {14, 100}, {30, 200}, {60, 500}, {100, 1000}}};

// The first milestone longer than `length`; none from 100 days on.
std::optional<StreakMilestone> next_streak_milestone(std::int32_t length);
// The reward of a streak that reaches exactly `length` days, if any.
std::optional<std::int32_t> milestone_reward(std::int32_t length);

// Fewest focus seconds that check a day in.
inline constexpr std::int64_t CHECK_IN_MIN_FOCUS_SEC = 300;
CheckInTier check_in_tier_for(std::int64_t focus_sec, double efficiency);
std::int32_t check_in_base_points(CheckInTier tier);
std::string_view check_in_tier_label(CheckInTier tier);
double streak_multiplier(std::int32_t length);
// Base points times the multiplier, truncated.
std::int32_t check_in_points(std::int32_t base_points, double multiplier);

// ---- Levels ------------------------------------------------------------------

inline constexpr std::array<std::int64_t, 10> LEVEL_THRESHOLDS = {0, 100, 300, 600, 1000, 1500, 2200, 3000, 4000, 5500};

struct LevelStanding {
  std::int32_t level;
  std::int64_t points_to_next;
};
LevelStanding level_for_total(std::int64_t total);
const std::vector<LevelInfo>& level_infos();

// ---- Check-ins ----------------------------------------------------------------

// The first day of the month and of the next month, "%Y-%m-%d"; the month is
// not limited to 1 to 12.
std::pair<std::string, std::string> month_bounds(std::int32_t year, std::uint32_t month);

Result<std::optional<CheckIn>> get_check_in(Database& db, std::string_view date);
// Inserts the row, or replaces every column of the date's row but its first
// creation time and its make-up flag.
Status save_check_in(Database& db, const CheckIn& check_in);
// Rows of the month, in date order; unreadable rows are left out.
Result<std::vector<CheckIn>> get_month_check_ins(Database& db, std::int32_t year, std::uint32_t month);
Result<CheckInStats> get_check_in_stats(Database& db, SysTime now);

// Checks today's local date in, upgrades its tier, or reports why not. Every
// write of one call lands together or not at all. Errors carry the full text.
Result<CheckInResult> process_daily_check_in(Database& db, SysTime now);

// ---- Streaks and shields ------------------------------------------------------

Result<std::optional<Streak>> get_current_streak(Database& db);
// Upserts by id; an existing row keeps its start date.
Status save_streak(Database& db, const Streak& streak);
Status end_current_streak(Database& db, std::string_view end_date);
Status extend_current_streak(Database& db, std::string_view date);
// Extends the current streak when it ended yesterday or on `date`, else
// closes it and starts a new one; returns the new length.
Result<std::int32_t> update_streak_on_check_in(Database& db, std::string_view date);

// The shield stock; a missing or unreadable row gives 0 of 2 held.
ProtectionShields get_protection_shields(Database& db);
// Adds one shield when fewer than the most held are held.
Result<bool> award_protection_shield(Database& db, SysTime now);
// Spends one shield on `date`, recording the day covered.
Result<bool> use_protection_shield(Database& db, std::string_view date, SysTime now);
Result<std::vector<std::string>> get_shield_usage(Database& db, std::int32_t year, std::uint32_t month);

// "active", "protected" or "broken". Errors carry the full text.
Result<std::string> check_streak_break(Database& db, SysTime now);

// ---- Points ---------------------------------------------------------------------

// Writes one ledger row and the new level together.
Result<UserLevel> add_points(Database& db, PointSource source, std::int64_t points, std::string_view description,
                             SysTime now);
// The level row, written with its defaults when there is none.
Result<UserLevel> get_user_level(Database& db, SysTime now);
Status save_user_level(Database& db, const UserLevel& level);
// Newest first.
Result<std::vector<PointLog>> get_recent_point_logs(Database& db, std::uint64_t limit, SysTime now);

// Variants on a connection the caller holds (inside its transaction).
Result<UserLevel> add_points_on(Conn& conn, PointSource source, std::int64_t points, std::string_view description,
                                SysTime now);
Result<UserLevel> get_user_level_on(Conn& conn, SysTime now);
Result<std::optional<Streak>> get_current_streak_on(Conn& conn);

}  // namespace dw
