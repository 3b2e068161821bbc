// Records of focus rules and daily goals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "core/time.h"
#include "records/enums.h"

namespace dw {

// A rule as the focus page lists it; the match type stays the stored text.
struct FocusRule {
  std::string rule_id;
  std::string pattern;
  std::string match_type;
  bool is_whitelist = false;
};

Json to_json(const FocusRule& r);

struct Goal {
  std::string goal_id;
  GoalType goal_type = GoalType::daily_focus;
  std::string name;
  std::int64_t target_value = 0;
  std::string target_unit;
  std::optional<std::string> category_id;
  bool is_limit = false;
  bool enabled = true;
  Timestamp created_at{};
  Timestamp updated_at{};

  bool operator==(const Goal&) const = default;
};

Json to_json(const Goal& g);
Result<Goal> read_goal(const Json& v);

struct GoalProgress {
  std::optional<std::string> id;  // the goal id, "_" and the date once stored
  std::string goal_id;
  std::string date;
  std::int64_t current_value = 0;
  std::int64_t target_value = 0;
  bool completed = false;
  std::optional<Timestamp> completed_at;

  bool operator==(const GoalProgress&) const = default;
};

// The key "id" is left out when the progress has no id.
Json to_json(const GoalProgress& p);
Result<GoalProgress> read_goal_progress(const Json& v);

struct GoalWithProgress {
  Goal goal;
  std::optional<GoalProgress> progress;
};

// The ten keys of the goal, then "progress" (an object or null).
Json to_json(const GoalWithProgress& g);

}  // namespace dw
