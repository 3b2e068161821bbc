// Row mappers: one per query shape, each turning the current row of a SELECT
// into its record. Columns are read by their place in the SELECT list (noted
// beside each mapper); the queries that use a mapper must select exactly those
// columns in that order.
//
// Stored flags are true only for 1, except where a mapper says otherwise.
// Timestamps never fail a row: a required one that does not parse reads as the
// current time, an optional one as absent.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "core/result.h"
#include "database/database.h"
#include "database/tracking.h"
#include "records/focus.h"
#include "records/focus_session.h"
#include "records/gamification.h"
#include "records/tracking.h"

namespace dw {

// id, ts_start, ts_end, app_id, window_title_hash, url_domain, page_title,
// input_active, idle.
Result<ActivityEvent> map_activity_event_row(const Stmt& row);
// app_id, process_name, display_name, icon_path, bundle_id, bundle_path,
// exe_path, desktop_id. The browser fields stay absent.
Result<AppInfo> map_app_row(const Stmt& row);
// category_id, name, color, score_default, icon, description, is_custom, sort_order.
Result<Category> map_category_row(const Stmt& row);
// app_id, category_id, custom_name.
Result<UserAppCategory> map_user_app_category_row(const Stmt& row);
// rule_id, match_type, pattern, category_id (NULL reads as ""),
// productivity_score, enabled.
Result<Rule> map_rule_row(const Stmt& row);
// rule_id, pattern, match_type (kept as text), is_focus_whitelist.
Result<FocusRule> map_focus_rule_row(const Stmt& row);
// app_id, process_name, display_name, icon_path, category_id, total_time, last_used.
Result<DetectedApp> map_detected_app_row(const Stmt& row);

// Focus sessions. Stored times stay as stored text.

// id, started_at, target_sec, status, ended_at, interruption_count.
Result<FocusHistoryItem> map_focus_history_row(const Stmt& row);
// app_id, display name, interrupted_at.
Result<FocusInterruption> map_focus_interruption_row(const Stmt& row);
// id, milestone_type, triggered_at, seen (any nonzero value), cooldown_until.
Result<MilestoneEvent> map_milestone_event_row(const Stmt& row);

// goal_id, goal_type, name, target_value, target_unit, category_id, is_limit,
// enabled, created_at, updated_at.
Result<Goal> map_goal_row(const Stmt& row);
// id, goal_id, date, current_value, target_value, completed, completed_at.
Result<GoalProgress> map_goal_progress_row(const Stmt& row);

// date, active_sec, focus_sec, efficiency, is_valid, is_makeup, created_at,
// tier, base_points, bonus_multiplier, total_points.
Result<CheckIn> map_check_in_row(const Stmt& row);
// streak_id, start_date, end_date, length, is_current, rewards_claimed.
Result<Streak> map_streak_row(const Stmt& row);
// achievement_id, name, description, icon, category, condition_type,
// condition_metric, condition_value, points, rarity, hidden, start_date, end_date.
Result<Achievement> map_achievement_row(const Stmt& row);
// Two epoch-second columns, each an INTEGER or a text of decimal digits.
Result<std::pair<std::int64_t, std::int64_t>> map_integer_pair_row(const Stmt& row);

}  // namespace dw
