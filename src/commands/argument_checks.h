// The records that commands write, read and then held to what the stored data
// and the front end can represent. A field outside is refused like any other
// argument value, naming the field:
//   "invalid value: integer `-1`, expected `targetValue` from 0 to 86400 (seconds of a day)".
// The restore import reads the same records without these checks: it merges
// what this application uploaded earlier and loses nothing of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "records/core.h"
#include "records/focus.h"
#include "records/gamification.h"
#include "records/tracking.h"

namespace dw {

// The largest whole number the front end's numbers hold exactly (2^53 - 1):
// counts with no natural bound stop there.
inline constexpr std::int64_t kLargestExactCount = 9007199254740991;

Result<Settings> read_settings_arg(const Json& v);
Result<Rule> read_rule_arg(const Json& v);
Result<Category> read_category_arg(const Json& v);
Result<Goal> read_goal_arg(const Json& v);
Result<GoalProgress> read_goal_progress_arg(const Json& v);
Result<CheckIn> read_check_in_arg(const Json& v);
Result<Streak> read_streak_arg(const Json& v);
Result<TrayLabels> read_tray_labels_arg(const Json& v);

// A date as the stored rows key it: "%Y-%m-%d" of a real day from 1970-01-01
// to 9999-12-31, in that one spelling (so "2024-5-7" and " 2024-05-07" are not).
bool is_stored_date(std::string_view text);

}  // namespace dw
