// Daily goals and their per-day progress rows.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "database/database.h"
#include "records/focus.h"

namespace dw {

// Stores a new goal as given (its own creation and change times). A goal id
// that exists already fails on the key and stores nothing.
Status create_goal(Database& db, const Goal& goal);
// Every goal, enabled or not, newest creation first.
Result<std::vector<Goal>> get_all_goals(Database& db);
// Replaces every field but the creation time; the change time becomes `now`.
// Progress rows already stored keep their values.
Status update_goal(Database& db, const Goal& goal, SysTime now);
// Deletes the goal and its progress rows of every date, both or neither.
Status delete_goal(Database& db, std::string_view goal_id);

// Measures every goal against the local date `date` (used as given), stores
// one progress row per goal and returns the goals with their progress, in the
// order of get_all_goals. A limit goal is met while its value stays at or below
// the target, any other at or above. A goal first found met keeps the time it
// was first found met for as long as it stays met.
Result<std::vector<GoalWithProgress>> get_goals_with_progress(Database& db, std::string_view date, SysTime now);

// The stored progress of one goal and date.
Result<std::optional<GoalProgress>> get_goal_progress(Database& db, std::string_view goal_id, std::string_view date);
// Inserts or updates the row of the record's goal and date. The row id is
// built from the goal id and the date; an existing row keeps its id and its
// first target.
Status upsert_goal_progress(Database& db, const GoalProgress& progress);

}  // namespace dw
