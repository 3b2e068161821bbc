// Focus sessions, focus rules, interruptions and milestones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/time.h"
#include "database/database.h"
#include "records/focus.h"
#include "records/focus_session.h"

namespace dw {

// Cancels every active session (ended at the new start) and inserts the new
// one, in one transaction. `now` is the start.
Result<FocusSession> start_focus_session(Database& db, std::int64_t target_sec, const std::optional<std::string>& goal_id,
                                         Timestamp now);
// "completed" exactly is stored as such; anything else as "cancelled".
Status end_focus_session(Database& db, std::string_view status, Timestamp now);
// Ended sessions, newest start first.
Result<std::vector<FocusHistoryItem>> get_focus_history(Database& db, std::uint32_t limit);
Result<std::optional<FocusSessionReport>> get_focus_session_report(Database& db, std::string_view session_id);

// (blocking rules, whitelist rules), each by rule id.
Result<std::pair<std::vector<FocusRule>, std::vector<FocusRule>>> load_focus_rules(Database& db);
// Adds nothing when an equal rule of the same kind exists (pattern compared
// ignoring ASCII case). A blank pattern is refused.
Status add_focus_rule(Database& db, std::string_view pattern, std::string_view match_type, bool is_whitelist);
// Deletes the rule only when it is a focus rule (blocking or whitelisted).
Status remove_focus_rule(Database& db, std::string_view rule_id);

Status insert_focus_interruption(Database& db, std::string_view session_id, std::string_view app_id,
                                 std::string_view display_name, Timestamp now);

Result<std::int64_t> count_milestones_in_cooldown(Database& db, std::string_view milestone_type, Timestamp now);
Status insert_milestone_event(Database& db, std::string_view milestone_type, std::int64_t cooldown_secs, Timestamp now);
// Unseen milestones, oldest first; unreadable rows are left out.
Result<std::vector<MilestoneEvent>> get_pending_milestones(Database& db);
Status mark_milestones_seen(Database& db, const std::vector<std::string>& ids);

}  // namespace dw
