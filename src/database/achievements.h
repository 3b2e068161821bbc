// The achievement catalogue, the user's standing on each entry, and the
// evaluator that measures the recorded activity against the catalogue.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "database/database.h"
#include "records/gamification.h"

namespace dw {

struct CatalogueEntry {
  const char* achievement_id;
  const char* name;         // Chinese display name, stored in the row
  const char* description;  // Chinese display description
  const char* icon;
  AchievementCategory category;
  ConditionType condition_type;
  const char* condition_metric;
  std::int64_t condition_value;  // 0: never measured, never unlocked
  std::int32_t points;
  const char* rarity;
  const char* start_date;  // seasonal window "%m-%d", both or neither
  const char* end_date;
};

// ACHIEVEMENT_CATALOGUE, in seeding order.
std::span<const CatalogueEntry> achievement_catalogue();

// Inserts the catalogue entries that are missing; never changes a stored row.
Status seed_achievements(Database& db);
// Every stored entry, by points ascending (seeding order among equal points);
// unreadable rows are left out.
Result<std::vector<Achievement>> get_achievements(Database& db);

// A progress row: 0 to 99 in progress, 100 unlocked.
struct UserAchievement {
  std::string achievement_id;
  Timestamp unlocked_at{};
  std::int32_t progress = 0;
  bool notified = false;
};

Result<std::vector<UserAchievement>> get_user_achievements(Database& db, SysTime now);
// One entry per catalogue row, in catalogue order, with the user's standing.
Result<std::vector<AchievementWithStatus>> get_achievements_with_status(Database& db, SysTime now);
// Unlocks now; an unlocked entry keeps its unlock time and announcement.
Status unlock_achievement(Database& db, std::string_view achievement_id, SysTime now);
// Raises the progress of an entry in progress (capped at 99); never unlocks.
Status update_achievement_progress(Database& db, std::string_view achievement_id, std::int32_t progress, SysTime now);
Result<std::vector<Achievement>> get_unnotified_achievements(Database& db);
Status mark_achievement_notified(Database& db, std::string_view achievement_id);

// Measures every entry that is not unlocked and whose seasonal window admits
// today; raises progress or unlocks. Returns the ids unlocked by this run.
Result<std::vector<std::string>> evaluate_achievements(Database& db, SysTime now);
// Evaluates, then returns the unlocks not announced before and marks them
// announced, so each unlock is returned once.
Result<std::vector<Achievement>> check_and_notify_achievements(Database& db, SysTime now);

// Progress of a value toward a target above 0: whole percent, 0 to 99.
std::int32_t achievement_progress(std::int64_t value, std::int64_t target);
// Whether the "%m-%d" text `today` lies in the window (wrapping over the new year).
bool in_season(std::string_view today, std::optional<std::string_view> start, std::optional<std::string_view> end);

}  // namespace dw
