/*
 * Converts the results of the check-in, shield, point, level, quest and statistics commands to
 * JSON. Each writer builds an object key by key. Where a result contains check-in, level,
 * achievement or goal records, it nests their writers, and it writes absent optionals as null.
 */
#include "records/gamification_results.h"

#include "records/values.h"

namespace dw {

Json to_json(const CheckInResult& r) {
  Json j = Json::object();
  j["status"] = r.status;
  j["checkIn"] = r.check_in ? to_json(*r.check_in) : Json(nullptr);
  j["pointsEarned"] = json_opt(r.points_earned);
  j["milestoneReward"] = json_opt(r.milestone_reward);
  j["newStreak"] = json_opt(r.new_streak);
  j["shieldEarned"] = json_opt(r.shield_earned);
  return j;
}

Json to_json(const ProtectionShields& s) {
  Json j = Json::object();
  j["total"] = s.total;
  j["maxHold"] = s.max_hold;
  j["usedDates"] = json_text_list(s.used_dates);
  // Unlike the other optionals here, an absent updated_at drops the key instead of writing null.
  if (s.updated_at) j["updatedAt"] = *s.updated_at;
  return j;
}

Json to_json(const PointLog& p) {
  Json j = Json::object();
  j["logId"] = p.log_id;
  j["source"] = enum_to_json(p.source);
  j["points"] = p.points;
  j["description"] = json_opt_text(p.description);
  j["createdAt"] = json_timestamp(p.created_at);
  return j;
}

Json to_json(const LevelInfo& l) {
  Json j = Json::object();
  j["level"] = l.level;
  j["name"] = l.name;
  j["minPoints"] = l.min_points;
  j["privileges"] = json_text_list(l.privileges);
  return j;
}

Json to_json(const DailyQuest& q) {
  Json j = Json::object();
  j["questType"] = q.quest_type;
  j["targetValue"] = q.target_value;
  j["rewardPoints"] = q.reward_points;
  j["currentValue"] = q.current_value;
  j["completed"] = q.completed;
  j["bonusClaimed"] = q.bonus_claimed;
  return j;
}

Json to_json(const GamificationStats& s) {
  Json j = Json::object();
  j["level"] = to_json(s.level);
  j["checkInStats"] = to_json(s.check_in_stats);
  j["recentAchievements"] = to_json_list(s.recent_achievements);
  // Each of today's goals writes its goal keys flat, plus a progress key that is null when there
  // is no progress.
  j["goalsToday"] = to_json_list(s.goals_today);
  return j;
}

}  // namespace dw
