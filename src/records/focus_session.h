// Records of focus sessions, their interruptions and the focus milestones.
// Stored times travel as the stored text, unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace dw {

struct FocusSession {
  std::string id;
  std::string started_at;
  std::uint64_t target_sec = 0;
  std::string status;
  std::optional<std::string> ended_at;
  std::optional<std::string> goal_id;

  bool operator==(const FocusSession&) const = default;
};

struct FocusInterruption {
  std::string app_id;
  std::string app_display_name;
  std::string interrupted_at;

  bool operator==(const FocusInterruption&) const = default;
};

struct FocusHistoryItem {
  std::string id;
  std::string started_at;
  std::uint64_t target_sec = 0;
  std::uint64_t actual_sec = 0;
  double focus_rate = 0.0;
  std::uint32_t interruption_count = 0;
  std::string status;
};

struct FocusSessionReport {
  std::string session_id;
  std::uint64_t target_sec = 0;
  std::uint64_t actual_sec = 0;
  double focus_rate = 0.0;
  std::uint32_t interruption_count = 0;
  std::vector<FocusInterruption> interruptions;
  std::string status;
};

struct MilestoneEvent {
  std::string id;
  std::string milestone_type;
  std::string triggered_at;
  bool seen = false;
  std::string cooldown_until;

  bool operator==(const MilestoneEvent&) const = default;
};

Json to_json(const FocusSession& s);
Json to_json(const FocusInterruption& i);
Json to_json(const FocusHistoryItem& h);
Json to_json(const FocusSessionReport& r);
Json to_json(const MilestoneEvent& m);

// Whole seconds from the start text to the end text: 0 without an end, when
// the end is not after the start, and with a text that does not read as
// RFC 3339 with an offset counting as Unix second 0.
std::uint64_t focus_actual_seconds(std::string_view started_at, const std::optional<std::string>& ended_at);
// actual / target capped at 1.0; 0.0 for a target of 0.
double focus_rate(std::uint64_t actual_sec, std::uint64_t target_sec);

}  // namespace dw
