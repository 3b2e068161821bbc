/*
 * Serializes focus sessions, interruptions, history items, session reports and milestone events to
 * JSON, copying stored time text through unchanged. It also derives a session's elapsed seconds
 * and its focus rate. Optional session fields are written as null, and a report nests each
 * interruption's object in a list.
 */
#include "records/focus_session.h"

#include <algorithm>
#include <chrono>

#include "core/time.h"

namespace dw {

Json to_json(const FocusSession& s) {
  Json j = Json::object();
  j["id"] = s.id;
  j["startedAt"] = s.started_at;
  j["targetSec"] = s.target_sec;
  j["status"] = s.status;
  j["endedAt"] = s.ended_at ? Json(*s.ended_at) : Json(nullptr);
  j["goalId"] = s.goal_id ? Json(*s.goal_id) : Json(nullptr);
  return j;
}

Json to_json(const FocusInterruption& i) {
  Json j = Json::object();
  j["appId"] = i.app_id;
  j["appDisplayName"] = i.app_display_name;
  j["interruptedAt"] = i.interrupted_at;
  return j;
}

Json to_json(const FocusHistoryItem& h) {
  Json j = Json::object();
  j["id"] = h.id;
  j["startedAt"] = h.started_at;
  j["targetSec"] = h.target_sec;
  j["actualSec"] = h.actual_sec;
  j["focusRate"] = h.focus_rate;
  j["interruptionCount"] = h.interruption_count;
  j["status"] = h.status;
  return j;
}

Json to_json(const FocusSessionReport& r) {
  Json j = Json::object();
  j["sessionId"] = r.session_id;
  j["targetSec"] = r.target_sec;
  j["actualSec"] = r.actual_sec;
  j["focusRate"] = r.focus_rate;
  j["interruptionCount"] = r.interruption_count;
  Json list = Json::array();
  for (const auto& i : r.interruptions) list.push_back(to_json(i));
  j["interruptions"] = std::move(list);
  j["status"] = r.status;
  return j;
}

Json to_json(const MilestoneEvent& m) {
  Json j = Json::object();
  j["id"] = m.id;
  j["milestoneType"] = m.milestone_type;
  j["triggeredAt"] = m.triggered_at;
  j["seen"] = m.seen;
  j["cooldownUntil"] = m.cooldown_until;
  return j;
}

namespace {

// floor rather than truncation keeps a fractional time before the epoch from moving up to the next
// second. For 12:25:00.900Z it yields the 12:25:00 second.
std::int64_t unix_seconds_or_zero(std::string_view text) {
  auto t = parse_rfc3339(text);
  if (!t.ok()) return 0;
  return std::chrono::floor<std::chrono::seconds>(*t).time_since_epoch().count();
}

}  // namespace

std::uint64_t focus_actual_seconds(std::string_view started_at, const std::optional<std::string>& ended_at) {
  if (!ended_at) return 0;
  std::int64_t start = unix_seconds_or_zero(started_at);
  std::int64_t end = unix_seconds_or_zero(*ended_at);
  // Returns 0 instead of wrapping the unsigned result when the end is at or before the start.
  // Example: a start of 12:00:00Z and an end of 12:25:00Z give 1500.
  return end > start ? static_cast<std::uint64_t>(end - start) : 0;
}

double focus_rate(std::uint64_t actual_sec, std::uint64_t target_sec) {
  if (target_sec == 0) return 0.0;
  // Example: 1500 of an 1800 target gives about 0.833; 2400 of 1800 is capped to 1.0.
  return std::min(1.0, static_cast<double>(actual_sec) / static_cast<double>(target_sec));
}

}  // namespace dw
