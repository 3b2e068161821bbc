/*
 * Converts check-ins, streaks, levels, milestones, statistics and achievements to JSON. It reads
 * check-ins and streaks back with the same table-driven read_record. It also turns a streak's
 * claimed rewards into compact array text for storage, and back again. Writers set keys one by one
 * in a fixed order, and optional values become null. write_achievement_keys is shared so that an
 * achievement and its status form start with the same thirteen keys.
 */
#include "records/gamification.h"

#include "records/reader.h"
#include "records/values.h"

namespace dw {
namespace {

using R = FieldUse;

// The first seven keys are required; tier and the three point fields may be missing or null. Point
// values must fit in 32 bits, so 2147483648 is rejected.
const FieldReader<CheckIn> kCheckInFields[] = {
    {"date", R::required, [](CheckIn& c, const Json& v) { return assign(c.date, read_text(v)); }},
    {"activeSec", R::required, [](CheckIn& c, const Json& v) { return assign(c.active_sec, read_i64(v)); }},
    {"focusSec", R::required, [](CheckIn& c, const Json& v) { return assign(c.focus_sec, read_i64(v)); }},
    {"efficiency", R::required, [](CheckIn& c, const Json& v) { return assign(c.efficiency, read_f64(v)); }},
    {"isValid", R::required, [](CheckIn& c, const Json& v) { return assign(c.is_valid, read_bool(v)); }},
    {"isMakeup", R::required, [](CheckIn& c, const Json& v) { return assign(c.is_makeup, read_bool(v)); }},
    {"createdAt", R::required, [](CheckIn& c, const Json& v) { return assign(c.created_at, read_timestamp(v)); }},
    {"tier", R::optional,
     [](CheckIn& c, const Json& v) { return assign(c.tier, read_optional<CheckInTier>(v, read_enum<CheckInTier>)); }},
    {"basePoints", R::optional,
     [](CheckIn& c, const Json& v) { return assign(c.base_points, read_optional<std::int32_t>(v, read_i32)); }},
    {"bonusMultiplier", R::optional,
     [](CheckIn& c, const Json& v) { return assign(c.bonus_multiplier, read_optional<double>(v, read_f64)); }},
    {"totalPoints", R::optional,
     [](CheckIn& c, const Json& v) { return assign(c.total_points, read_optional<std::int32_t>(v, read_i32)); }},
};

// Only endDate may be missing. rewardsClaimed must be an array whose every element reads as a
// 32-bit integer, and one fractional element fails the whole record.
const FieldReader<Streak> kStreakFields[] = {
    {"streakId", R::required, [](Streak& s, const Json& v) { return assign(s.streak_id, read_text(v)); }},
    {"startDate", R::required, [](Streak& s, const Json& v) { return assign(s.start_date, read_text(v)); }},
    {"endDate", R::optional, [](Streak& s, const Json& v) { return assign(s.end_date, read_opt_text(v)); }},
    {"length", R::required, [](Streak& s, const Json& v) { return assign(s.length, read_i32(v)); }},
    {"isCurrent", R::required, [](Streak& s, const Json& v) { return assign(s.is_current, read_bool(v)); }},
    {"rewardsClaimed", R::required, [](Streak& s, const Json& v) { return assign(s.rewards_claimed, read_i32_list(v)); }},
};

// Shared by the streak writer and rewards_claimed_text, so the stored column text and the JSON key
// hold the same array shape.
Json json_i32_list(const std::vector<std::int32_t>& items) {
  Json out = Json::array();
  for (auto i : items) out.push_back(i);
  return out;
}

}  // namespace

Json to_json(const CheckIn& c) {
  Json j = Json::object();
  j["date"] = c.date;
  j["activeSec"] = c.active_sec;
  j["focusSec"] = c.focus_sec;
  j["efficiency"] = c.efficiency;
  j["isValid"] = c.is_valid;
  j["isMakeup"] = c.is_makeup;
  j["createdAt"] = json_timestamp(c.created_at);
  j["tier"] = c.tier ? enum_to_json(*c.tier) : Json(nullptr);
  j["basePoints"] = json_opt(c.base_points);
  // The tests show that a non-finite multiplier such as infinity is also written as null, so it
  // does not read back as the same value.
  j["bonusMultiplier"] = json_opt(c.bonus_multiplier);
  j["totalPoints"] = json_opt(c.total_points);
  return j;
}

Result<CheckIn> read_check_in(const Json& v) {
  return read_record<CheckIn>(v, "CheckIn", kCheckInFields, CheckIn{});
}

Json to_json(const Streak& s) {
  Json j = Json::object();
  j["streakId"] = s.streak_id;
  j["startDate"] = s.start_date;
  j["endDate"] = json_opt_text(s.end_date);
  j["length"] = s.length;
  j["isCurrent"] = s.is_current;
  j["rewardsClaimed"] = json_i32_list(s.rewards_claimed);
  return j;
}

Result<Streak> read_streak(const Json& v) { return read_record<Streak>(v, "Streak", kStreakFields, Streak{}); }

std::string rewards_claimed_text(const std::vector<std::int32_t>& rewards) {
  return to_compact(json_i32_list(rewards));
}

// Whitespace around the array is accepted, but trailing characters, as in [1]x, fail the parse.
// 3000000000 exceeds 32 bits and also yields an empty list, so a caller cannot tell a bad column
// from one with no claims.
std::vector<std::int32_t> rewards_claimed_from_text(std::optional<std::string_view> text) {
  if (!text) return {};
  auto parsed = parse_json(*text);
  if (!parsed) return {};
  auto list = read_i32_list(*parsed);
  if (!list) return {};
  return std::move(*list);
}

Json to_json(const NextMilestone& m) {
  Json j = Json::object();
  j["days"] = m.days;
  j["reward"] = m.reward;
  j["daysRemaining"] = m.days_remaining;
  return j;
}

Json to_json(const CheckInStats& s) {
  Json j = Json::object();
  j["currentStreak"] = s.current_streak;
  j["longestStreak"] = s.longest_streak;
  j["totalCheckIns"] = s.total_check_ins;
  j["todayCheckedIn"] = s.today_checked_in;
  // recent_check_ins becomes an array of full check-in objects, written as [] when empty.
  j["recentCheckIns"] = to_json_list(s.recent_check_ins);
  j["protectionShields"] = s.protection_shields;
  // nextMilestone is null when absent, and otherwise an object of days, reward and daysRemaining.
  j["nextMilestone"] = s.next_milestone ? to_json(*s.next_milestone) : Json(nullptr);
  return j;
}

Json to_json(const UserLevel& l) {
  Json j = Json::object();
  j["totalPoints"] = l.total_points;
  j["currentLevel"] = l.current_level;
  j["pointsToNext"] = l.points_to_next;
  j["updatedAt"] = json_timestamp(l.updated_at);
  return j;
}

namespace {
// This key order is the order both achievement writers emit. startDate and endDate are null when
// absent.
void write_achievement_keys(Json& j, const Achievement& a) {
  j["achievementId"] = a.achievement_id;
  j["name"] = a.name;
  j["description"] = a.description;
  j["icon"] = a.icon;
  j["category"] = enum_to_json(a.category);
  j["conditionType"] = enum_to_json(a.condition_type);
  j["conditionMetric"] = a.condition_metric;
  j["conditionValue"] = a.condition_value;
  j["points"] = a.points;
  j["rarity"] = a.rarity;
  j["hidden"] = a.hidden;
  j["startDate"] = json_opt_text(a.start_date);
  j["endDate"] = json_opt_text(a.end_date);
}
}  // namespace

Json to_json(const Achievement& a) {
  Json j = Json::object();
  write_achievement_keys(j, a);
  return j;
}

Json to_json(const AchievementWithStatus& a) {
  Json j = Json::object();
  write_achievement_keys(j, a.achievement);
  j["unlocked"] = a.unlocked;
  // unlockedAt is a formatted timestamp or null, and progress is written as the raw integer.
  j["unlockedAt"] = json_opt_timestamp(a.unlocked_at);
  j["progress"] = a.progress;
  return j;
}

}  // namespace dw
