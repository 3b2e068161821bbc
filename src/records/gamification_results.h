// Results of the check-in, shield, point, quest and statistics commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/time.h"
#include "records/enums.h"
#include "records/focus.h"
#include "records/gamification.h"

namespace dw {

// "success", "upgraded", "already_checked_in" or "not_qualified", with the
// fields that status fills; the others are written as null.
struct CheckInResult {
  std::string status;
  std::optional<CheckIn> check_in;
  std::optional<std::int32_t> points_earned;
  std::optional<std::int32_t> milestone_reward;
  std::optional<std::int32_t> new_streak;
  std::optional<bool> shield_earned;
};

Json to_json(const CheckInResult& r);

struct ProtectionShields {
  std::int32_t total = 0;
  std::int32_t max_hold = 2;
  std::vector<std::string> used_dates;
  std::optional<std::string> updated_at;  // the stored text; the key is left out when absent
};

Json to_json(const ProtectionShields& s);

struct PointLog {
  std::string log_id;
  PointSource source = PointSource::check_in;
  std::int64_t points = 0;
  std::optional<std::string> description;
  Timestamp created_at{};
};

Json to_json(const PointLog& p);

struct LevelInfo {
  std::int32_t level = 1;
  std::string name;
  std::int64_t min_points = 0;
  std::vector<std::string> privileges;
};

Json to_json(const LevelInfo& l);

struct DailyQuest {
  std::string quest_type;
  std::int64_t target_value = 0;
  std::int32_t reward_points = 0;
  std::int64_t current_value = 0;
  bool completed = false;
  bool bonus_claimed = false;

  bool operator==(const DailyQuest&) const = default;
};

Json to_json(const DailyQuest& q);

struct GamificationStats {
  UserLevel level;
  CheckInStats check_in_stats;
  std::vector<AchievementWithStatus> recent_achievements;
  std::vector<GoalWithProgress> goals_today;
};

Json to_json(const GamificationStats& s);

}  // namespace dw
