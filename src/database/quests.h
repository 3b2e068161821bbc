// Daily quests: three of seven quest definitions per local day, chosen by the
// day's date alone, measured on request, with one bonus for completing all.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "database/database.h"
#include "records/gamification_results.h"

namespace dw {

struct QuestDef {
  const char* quest_type;
  std::int64_t target;
  std::int32_t reward_points;  // stored with the quest; only the daily bonus is paid
};

inline constexpr std::array<QuestDef, 7> DAILY_QUEST_DEFS = {{
    {"focus_30m", 1800, 10},
    {"active_1h", 3600, 10},
    {"app_variety", 3, 5},
    {"efficiency_80", 80, 15},
    {"cat_variety", 2, 5},
    {"goal_complete", 1, 10},
    {"early_start", 1, 10},
}};

inline constexpr std::int64_t QUEST_BONUS_POINTS = 20;

// Indexes into DAILY_QUEST_DEFS of the day's three quests, the same on every
// machine for the same date text.
std::array<std::size_t, 3> pick_daily_quests(std::string_view date);

// The quests stored for a date, in creation order.
Result<std::vector<DailyQuest>> load_daily_quests(Database& db, std::string_view date);

// Creates today's quests when there are none, measures those not yet
// completed and returns today's quests. Errors carry the full text.
Result<std::vector<DailyQuest>> get_daily_quests(Database& db, SysTime now);

// Grants the bonus once per day when every quest of today is completed:
// the flag and the points land together. Errors carry the full text.
Result<bool> claim_quest_bonus(Database& db, SysTime now);

}  // namespace dw
