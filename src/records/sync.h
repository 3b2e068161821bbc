// Records of data exchange: what the upload feeds send, the restore document a
// downloaded page arrives as, and the results of the import and the database
// maintenance commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/time.h"
#include "records/enums.h"
#include "records/tracking.h"

namespace dw {

// ---- Feed records ----------------------------------------------------------

// An application as the apps feed sends it: all nine keys always present, the
// icon file embedded as a data URL.
struct AppRecord {
  AppInfo app;
  std::optional<std::string> icon_data;
};

Json to_json(const AppRecord& a);

struct HeatmapHourly {
  std::string date;
  std::int32_t hour = 0;
  std::int64_t active_sec = 0;
  std::int64_t idle_sec = 0;
  double score_avg = 0.0;
};

Json to_json(const HeatmapHourly& h);

struct DailyAgg {
  std::string date;
  std::int64_t total_active_sec = 0;
  std::int64_t total_idle_sec = 0;
  std::int64_t focus_sec = 0;
  double score_sum = 0.0;
  std::optional<std::string> top_app_ids;
  std::string updated_at;  // sent exactly as stored
};

Json to_json(const DailyAgg& d);

struct ShieldUsage {
  std::string date;
  std::string used_at;  // sent exactly as stored
};

Json to_json(const ShieldUsage& s);

// ---- Results of import and maintenance -------------------------------------

struct ImportResult {
  std::uint64_t apps = 0;
  std::uint64_t categories = 0;
  std::uint64_t events = 0;
  std::uint64_t check_ins = 0;
  std::uint64_t goals = 0;
  std::uint64_t achievements = 0;
  std::uint64_t daily_aggs = 0;
  std::uint64_t heatmap = 0;
  std::uint64_t rules = 0;
  std::uint64_t streaks = 0;
  std::uint64_t point_logs = 0;
  std::uint64_t user_levels = 0;
  std::uint64_t shields = 0;
  std::uint64_t goal_progress = 0;
  std::uint64_t user_app_categories = 0;
  std::uint64_t shield_usage = 0;
};

Json to_json(const ImportResult& r);

struct DatabaseInfo {
  std::uint64_t size_bytes = 0;
  std::int64_t event_count = 0;
  std::int64_t tracked_days = 0;
  std::int64_t app_count = 0;
};

Json to_json(const DatabaseInfo& i);

struct LocalDataCounts {
  std::int64_t apps = 0;
  std::int64_t categories = 0;
  std::int64_t events = 0;
  std::int64_t check_ins = 0;
  std::int64_t goals = 0;
  std::int64_t achievements = 0;
  std::int64_t daily_aggs = 0;
  std::int64_t heatmap_hourly = 0;
  std::int64_t rules = 0;
  std::int64_t streaks = 0;
  std::int64_t point_logs = 0;
  std::int64_t user_levels = 0;
  std::int64_t shields = 0;
  std::int64_t goal_progress = 0;
  std::int64_t user_app_categories = 0;
  std::int64_t shield_usage = 0;
};

Json to_json(const LocalDataCounts& c);

// ---- The restore document ---------------------------------------------------
//
// One row per record, in the column order of its table's insert. Times, dates
// and enumeration-like values stay the texts that arrived.

struct RestoreApp {
  std::string app_id;
  std::string process_name;
  std::string display_name;
  std::optional<std::string> icon_path;
  std::optional<std::string> bundle_id;
  std::optional<std::string> bundle_path;
  std::optional<std::string> exe_path;
  std::optional<std::string> desktop_id;
};

struct RestoreCategory {
  std::string category_id;
  std::string name;
  std::string color;
  double score_default = 0.0;
  std::optional<std::string> icon;
  std::optional<std::string> description;
  bool is_custom = false;
  std::int32_t sort_order = 0;
};

struct RestoreUserAppCategory {
  std::string app_id;
  std::string category_id;
  std::optional<std::string> custom_name;
  std::string created_at;
  std::string updated_at;
};

struct RestoreRule {
  std::string rule_id;
  std::string match_type;
  std::string pattern;
  std::optional<std::string> category_id;
  double productivity_score = 0.0;
  bool enabled = false;
};

struct RestoreEvent {
  std::string id;
  std::string ts_start;
  std::string ts_end;
  std::string app_id;
  std::optional<std::string> window_title_hash;
  std::optional<std::string> url_domain;
  bool input_active = false;
  bool idle = false;
};

struct RestoreDailyAgg {
  std::string date;
  std::int64_t total_active_sec = 0;
  std::int64_t total_idle_sec = 0;
  std::int64_t focus_sec = 0;
  double score_sum = 0.0;
  std::optional<std::string> top_app_ids;
  std::string updated_at;
};

struct RestoreHeatmapHourly {
  std::string date;
  std::int32_t hour = 0;
  std::int64_t active_sec = 0;
  std::int64_t idle_sec = 0;
  double score_avg = 0.0;
};

struct RestoreGoal {
  std::string goal_id;
  std::string goal_type;
  std::string name;
  std::int64_t target_value = 0;
  std::string target_unit;
  std::optional<std::string> category_id;
  bool is_limit = false;
  bool enabled = false;
  std::string created_at;
  std::string updated_at;
};

struct RestoreGoalProgress {
  std::string id;
  std::string goal_id;
  std::string date;
  std::int64_t current_value = 0;
  std::int64_t target_value = 0;
  bool completed = false;
  std::optional<std::string> completed_at;
};

struct RestoreUserAchievement {
  std::string achievement_id;
  std::string unlocked_at;
  std::int32_t progress = 0;
  bool notified = false;
};

// createdAt is the last field of the record but the seventh column of the table.
struct RestoreCheckIn {
  std::string date;
  std::int64_t active_sec = 0;
  std::int64_t focus_sec = 0;
  double efficiency = 0.0;
  bool is_valid = false;
  bool is_makeup = false;
  // The check-ins feed sends null for a check-in without tier or points; it
  // comes back as such, so the four may be null (but not left out).
  std::optional<std::string> tier;
  std::optional<std::int32_t> base_points;
  std::optional<double> bonus_multiplier;
  std::optional<std::int32_t> total_points;
  std::string created_at;
};

struct RestoreStreak {
  std::string streak_id;
  std::string start_date;
  std::optional<std::string> end_date;
  std::int32_t length = 0;
  bool is_current = false;
  // The stored JSON array text. The streaks feed sends the array itself,
  // which is read back into that text.
  std::optional<std::string> rewards_claimed;
};

struct RestoreProtectionShield {
  std::string id;
  std::int32_t total = 0;
  std::int32_t max_hold = 0;
  std::string updated_at;
};

struct RestoreUserLevel {
  std::string id;
  std::int64_t total_points = 0;
  std::int32_t current_level = 0;
  std::int64_t points_to_next = 0;
  std::string updated_at;
};

struct RestorePointLog {
  std::string log_id;
  std::string source;
  std::int64_t points = 0;
  std::optional<std::string> description;
  std::string created_at;
};

struct RestoreShieldUsage {
  std::string date;
  std::string used_at;
};

// A list that is absent (key missing or null) leaves its table alone; an empty
// list is a given list of no records.
struct RestoreData {
  std::optional<std::vector<RestoreApp>> apps;
  std::optional<std::vector<RestoreCategory>> categories;
  std::optional<std::vector<RestoreUserAppCategory>> user_app_categories;
  std::optional<std::vector<RestoreRule>> rules;
  std::optional<std::vector<RestoreEvent>> events;
  std::optional<std::vector<RestoreDailyAgg>> daily_aggs;
  std::optional<std::vector<RestoreHeatmapHourly>> heatmap_hourly;
  std::optional<std::vector<RestoreGoal>> goals;
  std::optional<std::vector<RestoreGoalProgress>> goal_progress;
  std::optional<std::vector<RestoreUserAchievement>> user_achievements;
  std::optional<std::vector<RestoreCheckIn>> check_ins;
  std::optional<std::vector<RestoreStreak>> streaks;
  std::optional<std::vector<RestoreProtectionShield>> protection_shields;
  std::optional<std::vector<RestoreUserLevel>> user_levels;
  std::optional<std::vector<RestorePointLog>> point_logs;
  std::optional<std::vector<RestoreShieldUsage>> shield_usage;
};

// Reads the document from an object (members and record keys visited in
// ascending key order, so the first fault met is the same whatever order the
// sender wrote them in) or from an array of sixteen lists. Stops at the first
// refusal with its message.
Result<RestoreData> read_restore_data(const Json& v);

}  // namespace dw
