// Records of check-ins, streaks, levels and achievements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/time.h"
#include "records/enums.h"

namespace dw {

// Required members come first and are read from required keys. The four optionals are filled only
// when the stored record has them, and are written as null otherwise. The defaulted == compares
// every member, including the double fields.
struct CheckIn {
  std::string date;
  std::int64_t active_sec = 0;
  std::int64_t focus_sec = 0;
  double efficiency = 0.0;
  bool is_valid = false;
  bool is_makeup = false;
  Timestamp created_at{};
  std::optional<CheckInTier> tier;
  std::optional<std::int32_t> base_points;
  std::optional<double> bonus_multiplier;
  std::optional<std::int32_t> total_points;

  bool operator==(const CheckIn&) const = default;
};

Json to_json(const CheckIn& c);
Result<CheckIn> read_check_in(const Json& v);

// rewards_claimed keeps its element order through the writer, the reader and the stored text form.
// Equality compares the list element by element.
struct Streak {
  std::string streak_id;
  std::string start_date;
  std::optional<std::string> end_date;
  std::int32_t length = 0;
  bool is_current = false;
  std::vector<std::int32_t> rewards_claimed;

  bool operator==(const Streak&) const = default;
};

Json to_json(const Streak& s);
Result<Streak> read_streak(const Json& v);

// The stored rewards_claimed column: compact JSON array text, and back (an
// absent text, or one that is not an array of 32-bit integers, is empty).
std::string rewards_claimed_text(const std::vector<std::int32_t>& rewards);
std::vector<std::int32_t> rewards_claimed_from_text(std::optional<std::string_view> text);

struct NextMilestone {
  std::int32_t days = 0;
  std::int32_t reward = 0;
  std::int32_t days_remaining = 0;
};

Json to_json(const NextMilestone& m);

// A default-constructed value writes zero counts, false, an empty recent list and a null
// nextMilestone.
struct CheckInStats {
  std::int32_t current_streak = 0;
  std::int32_t longest_streak = 0;
  std::int32_t total_check_ins = 0;
  bool today_checked_in = false;
  std::vector<CheckIn> recent_check_ins;
  std::int32_t protection_shields = 0;
  std::optional<NextMilestone> next_milestone;
};

Json to_json(const CheckInStats& s);

// When default-constructed, current_level starts at 1 and total_points at 0. updated_at is written
// as a formatted timestamp.
struct UserLevel {
  std::int64_t total_points = 0;
  std::int32_t current_level = 1;
  std::int64_t points_to_next = 0;
  Timestamp updated_at{};
};

Json to_json(const UserLevel& l);

// One catalogue entry.
struct Achievement {
  std::string achievement_id;
  std::string name;
  std::string description;
  std::string icon;
  // These are the defaults when a member is not set: category beginner and condition type
  // cumulative, both written as enum text.
  AchievementCategory category = AchievementCategory::beginner;
  ConditionType condition_type = ConditionType::cumulative;
  std::string condition_metric;
  std::int64_t condition_value = 0;
  std::int32_t points = 0;
  std::string rarity;
  bool hidden = false;
  // start_date and end_date are written as null when absent.
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;

  bool operator==(const Achievement&) const = default;
};

Json to_json(const Achievement& a);

struct AchievementWithStatus {
  Achievement achievement;
  bool unlocked = false;
  // unlocked_at is independent of unlocked, and the writer does not check that the two agree.
  std::optional<Timestamp> unlocked_at;
  std::int32_t progress = 0;
};

// The thirteen keys of the achievement, then unlocked, unlockedAt, progress.
Json to_json(const AchievementWithStatus& a);

}  // namespace dw
