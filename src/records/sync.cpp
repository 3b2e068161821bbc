/*
 * Turns the feed and result records into JSON objects with camelCase keys, and reads a restore
 * document back into RestoreData. Reading is driven by tables: each Restore record type has a
 * FieldReader table built with DW_F, and each entry names a key, whether it must appear, and a
 * lambda that reads the value into one member. kDocument is the top-level table; each of its
 * entries reads one list with read_record_list, which reads every element with read_sorted_record
 * against that record's table. Every level stops at the first refusal and returns it, so one bad
 * value anywhere fails the whole document and no partial RestoreData comes back.
 */
#include "records/sync.h"

#include <algorithm>
#include <span>

#include "records/gamification.h"
#include "records/reader.h"
#include "records/values.h"

namespace dw {

// Every key is assigned, and icon_data comes from the record itself rather than from AppInfo;
// to_json(AppInfo) instead leaves out the bundle, path and desktop keys when they are unset.
Json to_json(const AppRecord& a) {
  Json j = Json::object();
  j["appId"] = a.app.app_id;
  j["processName"] = a.app.process_name;
  j["displayName"] = a.app.display_name;
  j["iconPath"] = json_opt_text(a.app.icon_path);
  j["iconData"] = json_opt_text(a.icon_data);
  j["bundleId"] = json_opt_text(a.app.bundle_id);
  j["bundlePath"] = json_opt_text(a.app.bundle_path);
  j["exePath"] = json_opt_text(a.app.exe_path);
  j["desktopId"] = json_opt_text(a.app.desktop_id);
  return j;
}

Json to_json(const HeatmapHourly& h) {
  Json j = Json::object();
  // Copied field for field; hour and the second counts go out as held, with no range check here.
  j["date"] = h.date;
  j["hour"] = h.hour;
  j["activeSec"] = h.active_sec;
  j["idleSec"] = h.idle_sec;
  j["scoreAvg"] = h.score_avg;
  return j;
}

Json to_json(const DailyAgg& d) {
  Json j = Json::object();
  j["date"] = d.date;
  j["totalActiveSec"] = d.total_active_sec;
  j["totalIdleSec"] = d.total_idle_sec;
  j["focusSec"] = d.focus_sec;
  j["scoreSum"] = d.score_sum;
  // topAppIds goes through json_opt_text, so the key is written whether or not the day has top
  // apps.
  j["topAppIds"] = json_opt_text(d.top_app_ids);
  j["updatedAt"] = d.updated_at;
  return j;
}

Json to_json(const ShieldUsage& s) {
  Json j = Json::object();
  j["date"] = s.date;
  j["usedAt"] = s.used_at;
  return j;
}

Json to_json(const ImportResult& r) {
  Json j = Json::object();
  // The keys are the member names plus an Imported suffix, except that heatmap becomes
  // heatmapImported where LocalDataCounts uses heatmapHourly.
  j["appsImported"] = r.apps;
  j["categoriesImported"] = r.categories;
  j["eventsImported"] = r.events;
  j["checkInsImported"] = r.check_ins;
  j["goalsImported"] = r.goals;
  j["achievementsImported"] = r.achievements;
  j["dailyAggsImported"] = r.daily_aggs;
  j["heatmapImported"] = r.heatmap;
  j["rulesImported"] = r.rules;
  j["streaksImported"] = r.streaks;
  j["pointLogsImported"] = r.point_logs;
  j["userLevelsImported"] = r.user_levels;
  j["shieldsImported"] = r.shields;
  j["goalProgressImported"] = r.goal_progress;
  j["userAppCategoriesImported"] = r.user_app_categories;
  j["shieldUsageImported"] = r.shield_usage;
  return j;
}

Json to_json(const DatabaseInfo& i) {
  Json j = Json::object();
  j["sizeBytes"] = i.size_bytes;
  j["eventCount"] = i.event_count;
  j["trackedDays"] = i.tracked_days;
  j["appCount"] = i.app_count;
  return j;
}

Json to_json(const LocalDataCounts& c) {
  Json j = Json::object();
  // Uses the same sixteen names as ImportResult without the Imported suffix, but with
  // heatmapHourly in place of heatmap.
  j["apps"] = c.apps;
  j["categories"] = c.categories;
  j["events"] = c.events;
  j["checkIns"] = c.check_ins;
  j["goals"] = c.goals;
  j["achievements"] = c.achievements;
  j["dailyAggs"] = c.daily_aggs;
  j["heatmapHourly"] = c.heatmap_hourly;
  j["rules"] = c.rules;
  j["streaks"] = c.streaks;
  j["pointLogs"] = c.point_logs;
  j["userLevels"] = c.user_levels;
  j["shields"] = c.shields;
  j["goalProgress"] = c.goal_progress;
  j["userAppCategories"] = c.user_app_categories;
  j["shieldUsage"] = c.shield_usage;
  return j;
}

namespace {

using R = FieldUse;

// As read_record, except that an object's members are visited in ascending
// byte order of their keys: the peer's serialiser decides the member order,
// and the fault reported for a page must not depend on it.
template <class T>
Result<T> read_sorted_record(const Json& v, std::string_view name, std::span<const FieldReader<T>> fields) {
  // A value that is not an object, such as an array or a wrong type, is handed to read_record with
  // a value-initialised record, and read_record decides whether to accept it; only objects get the
  // sorted visit.
  if (!v.is_object()) return read_record<T>(v, name, fields, T{});
  const auto& members = v.template get_ref<const Json::object_t&>();
  // Pointers into the object's members let them be sorted without copying keys or values; they
  // stay valid because v is not changed during the read.
  std::vector<const std::pair<const std::string, Json>*> order;
  order.reserve(members.size());
  for (const auto& m : members) order.push_back(&m);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });
  // Starts from a value-initialised record, so an optional field whose key is absent keeps the
  // struct's default, for example nullopt for icon_path.
  T record{};
  // One flag per table entry, set when a member fills it; it drives both the duplicate check and
  // the missing-field pass below.
  std::vector<bool> seen(fields.size(), false);
  for (const auto* m : order) {
    // Linear search of the table for the member's key; the largest table, kDocument, has sixteen
    // entries.
    std::size_t i = 0;
    while (i < fields.size() && fields[i].key != m->first) ++i;
    // A key the table does not know is skipped without error, so a sender may add members this
    // reader ignores.
    if (i == fields.size()) continue;
    // A second member matching an entry that is already filled is refused rather than overwriting
    // the first value.
    if (seen[i]) return detail::duplicate_field(fields[i].key);
    seen[i] = true;
    // Example: in a check-in where both "date" and "activeSec" are malformed, activeSec is read
    // first because 'a' sorts before 'd', so its refusal is the one returned.
    auto s = fields[i].read(record, m->second);
    if (!s) return std::move(s).take_error();
  }
  // Required keys are checked only after every present member has read without refusal, and in
  // table order rather than key order. A key present with the value null still counts as seen
  // here.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!seen[i] && fields[i].use == R::required) return detail::missing_field(fields[i].key);
  return record;
}

// Room reserved up front for a list: the element count, capped at 1 MiB of records.
template <class T>
std::size_t reserve_cap(std::size_t n) {
  // Example: for a 64-byte record the cap is 1048576 / 64 = 16384, so an array of a million
  // elements reserves 16384 slots and push_back grows the vector only as elements are actually
  // read.
  return std::min<std::size_t>(n, (std::size_t{1} << 20) / sizeof(T));
}

template <class T>
Result<std::vector<T>> read_record_list(const Json& v, std::string_view name,
                                        std::span<const FieldReader<T>> fields) {
  // Null never reaches here from the document, because DW_LIST handles it first; an empty array
  // gives an empty vector.
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<T> out;
  out.reserve(reserve_cap<T>(v.size()));
  for (const auto& element : v) {
    // name is used only when an element is not an object, for read_record's message. The first
    // element that fails ends the read, and the elements read before it are dropped.
    auto r = read_sorted_record<T>(element, name, fields);
    if (!r) return std::move(r).take_error();
    out.push_back(std::move(*r));
  }
  return out;
}

// Wraps read_optional so that the nullable number readers take one Json argument, the shape DW_F
// calls as reader(v).
Result<std::optional<std::int32_t>> read_opt_i32(const Json& v) {
  return read_optional<std::int32_t>(v, read_i32);
}

Result<std::optional<double>> read_opt_f64(const Json& v) { return read_optional<double>(v, read_f64); }

// A streak's claimed rewards: the stored text as it is, or the array the
// streaks feed sends, turned back into the text the table keeps.
Result<std::optional<std::string>> read_rewards_claimed(const Json& v) {
  // Anything other than an array, null or a string included, is read as optional text, so a row
  // already holding the stored text is taken as it is.
  if (!v.is_array()) return read_opt_text(v);
  // Every element must read as a 32-bit integer; one that does not refuses the whole field.
  auto list = read_i32_list(v);
  if (!list) return std::move(list).take_error();
  // An array, even an empty one, always yields a present text, never nullopt.
  return std::optional<std::string>(rewards_claimed_text(*list));
}

// Builds one table entry whose captureless lambda runs reader on the member's JSON value and hands
// the result to assign, which stores it in r.member or passes the refusal on.
#define DW_F(T, key, use, member, reader) \
  FieldReader<T> { key, use, [](T& r, const Json& v) { return assign(r.member, reader(v)); } }

// Table order follows the struct's member order, and decides only which missing required key is
// reported first. There is no iconData entry, so that key, which AppRecord writes, is skipped as
// unknown.
const FieldReader<RestoreApp> kApp[] = {
    DW_F(RestoreApp, "appId", R::required, app_id, read_text),
    DW_F(RestoreApp, "processName", R::required, process_name, read_text),
    DW_F(RestoreApp, "displayName", R::required, display_name, read_text),
    DW_F(RestoreApp, "iconPath", R::optional, icon_path, read_opt_text),
    DW_F(RestoreApp, "bundleId", R::optional, bundle_id, read_opt_text),
    DW_F(RestoreApp, "bundlePath", R::optional, bundle_path, read_opt_text),
    DW_F(RestoreApp, "exePath", R::optional, exe_path, read_opt_text),
    DW_F(RestoreApp, "desktopId", R::optional, desktop_id, read_opt_text),
};

// isCustom and sortOrder are required here, while the Category reader in tracking.cpp marks them
// defaulted.
const FieldReader<RestoreCategory> kCategory[] = {
    DW_F(RestoreCategory, "categoryId", R::required, category_id, read_text),
    DW_F(RestoreCategory, "name", R::required, name, read_text),
    DW_F(RestoreCategory, "color", R::required, color, read_text),
    DW_F(RestoreCategory, "scoreDefault", R::required, score_default, read_f64),
    DW_F(RestoreCategory, "icon", R::optional, icon, read_opt_text),
    DW_F(RestoreCategory, "description", R::optional, description, read_opt_text),
    DW_F(RestoreCategory, "isCustom", R::required, is_custom, read_bool),
    DW_F(RestoreCategory, "sortOrder", R::required, sort_order, read_i32),
};

const FieldReader<RestoreUserAppCategory> kUserAppCategory[] = {
    DW_F(RestoreUserAppCategory, "appId", R::required, app_id, read_text),
    DW_F(RestoreUserAppCategory, "categoryId", R::required, category_id, read_text),
    DW_F(RestoreUserAppCategory, "customName", R::optional, custom_name, read_opt_text),
    DW_F(RestoreUserAppCategory, "createdAt", R::required, created_at, read_text),
    DW_F(RestoreUserAppCategory, "updatedAt", R::required, updated_at, read_text),
};

// categoryId may be null or absent here, whereas the Rule reader in tracking.cpp requires it;
// matchType stays text rather than being read as a MatchType.
const FieldReader<RestoreRule> kRule[] = {
    DW_F(RestoreRule, "ruleId", R::required, rule_id, read_text),
    DW_F(RestoreRule, "matchType", R::required, match_type, read_text),
    DW_F(RestoreRule, "pattern", R::required, pattern, read_text),
    DW_F(RestoreRule, "categoryId", R::optional, category_id, read_opt_text),
    DW_F(RestoreRule, "productivityScore", R::required, productivity_score, read_f64),
    DW_F(RestoreRule, "enabled", R::required, enabled, read_bool),
};

// Timestamps are taken as plain text through read_text, so their format is not checked at this
// point.
const FieldReader<RestoreEvent> kEvent[] = {
    DW_F(RestoreEvent, "id", R::required, id, read_text),
    DW_F(RestoreEvent, "tsStart", R::required, ts_start, read_text),
    DW_F(RestoreEvent, "tsEnd", R::required, ts_end, read_text),
    DW_F(RestoreEvent, "appId", R::required, app_id, read_text),
    DW_F(RestoreEvent, "windowTitleHash", R::optional, window_title_hash, read_opt_text),
    DW_F(RestoreEvent, "urlDomain", R::optional, url_domain, read_opt_text),
    DW_F(RestoreEvent, "inputActive", R::required, input_active, read_bool),
    DW_F(RestoreEvent, "idle", R::required, idle, read_bool),
};

const FieldReader<RestoreDailyAgg> kDailyAgg[] = {
    DW_F(RestoreDailyAgg, "date", R::required, date, read_text),
    DW_F(RestoreDailyAgg, "totalActiveSec", R::required, total_active_sec, read_i64),
    DW_F(RestoreDailyAgg, "totalIdleSec", R::required, total_idle_sec, read_i64),
    DW_F(RestoreDailyAgg, "focusSec", R::required, focus_sec, read_i64),
    DW_F(RestoreDailyAgg, "scoreSum", R::required, score_sum, read_f64),
    DW_F(RestoreDailyAgg, "topAppIds", R::optional, top_app_ids, read_opt_text),
    DW_F(RestoreDailyAgg, "updatedAt", R::required, updated_at, read_text),
};

// hour is checked only as a 32-bit integer; no range of hours of the day is applied here.
const FieldReader<RestoreHeatmapHourly> kHeatmap[] = {
    DW_F(RestoreHeatmapHourly, "date", R::required, date, read_text),
    DW_F(RestoreHeatmapHourly, "hour", R::required, hour, read_i32),
    DW_F(RestoreHeatmapHourly, "activeSec", R::required, active_sec, read_i64),
    DW_F(RestoreHeatmapHourly, "idleSec", R::required, idle_sec, read_i64),
    DW_F(RestoreHeatmapHourly, "scoreAvg", R::required, score_avg, read_f64),
};

const FieldReader<RestoreGoal> kGoal[] = {
    DW_F(RestoreGoal, "goalId", R::required, goal_id, read_text),
    DW_F(RestoreGoal, "goalType", R::required, goal_type, read_text),
    DW_F(RestoreGoal, "name", R::required, name, read_text),
    DW_F(RestoreGoal, "targetValue", R::required, target_value, read_i64),
    DW_F(RestoreGoal, "targetUnit", R::required, target_unit, read_text),
    DW_F(RestoreGoal, "categoryId", R::optional, category_id, read_opt_text),
    DW_F(RestoreGoal, "isLimit", R::required, is_limit, read_bool),
    DW_F(RestoreGoal, "enabled", R::required, enabled, read_bool),
    DW_F(RestoreGoal, "createdAt", R::required, created_at, read_text),
    DW_F(RestoreGoal, "updatedAt", R::required, updated_at, read_text),
};

const FieldReader<RestoreGoalProgress> kGoalProgress[] = {
    DW_F(RestoreGoalProgress, "id", R::required, id, read_text),
    DW_F(RestoreGoalProgress, "goalId", R::required, goal_id, read_text),
    DW_F(RestoreGoalProgress, "date", R::required, date, read_text),
    DW_F(RestoreGoalProgress, "currentValue", R::required, current_value, read_i64),
    DW_F(RestoreGoalProgress, "targetValue", R::required, target_value, read_i64),
    DW_F(RestoreGoalProgress, "completed", R::required, completed, read_bool),
    DW_F(RestoreGoalProgress, "completedAt", R::optional, completed_at, read_opt_text),
};

const FieldReader<RestoreUserAchievement> kUserAchievement[] = {
    DW_F(RestoreUserAchievement, "achievementId", R::required, achievement_id, read_text),
    DW_F(RestoreUserAchievement, "unlockedAt", R::required, unlocked_at, read_text),
    DW_F(RestoreUserAchievement, "progress", R::required, progress, read_i32),
    DW_F(RestoreUserAchievement, "notified", R::required, notified, read_bool),
};

// The four nullable columns pair R::required with nullable readers: leaving the key out fails the
// missing-field pass, while null reads as nullopt.
const FieldReader<RestoreCheckIn> kCheckIn[] = {
    DW_F(RestoreCheckIn, "date", R::required, date, read_text),
    DW_F(RestoreCheckIn, "activeSec", R::required, active_sec, read_i64),
    DW_F(RestoreCheckIn, "focusSec", R::required, focus_sec, read_i64),
    DW_F(RestoreCheckIn, "efficiency", R::required, efficiency, read_f64),
    DW_F(RestoreCheckIn, "isValid", R::required, is_valid, read_bool),
    DW_F(RestoreCheckIn, "isMakeup", R::required, is_makeup, read_bool),
    DW_F(RestoreCheckIn, "tier", R::required, tier, read_opt_text),
    DW_F(RestoreCheckIn, "basePoints", R::required, base_points, read_opt_i32),
    DW_F(RestoreCheckIn, "bonusMultiplier", R::required, bonus_multiplier, read_opt_f64),
    DW_F(RestoreCheckIn, "totalPoints", R::required, total_points, read_opt_i32),
    DW_F(RestoreCheckIn, "createdAt", R::required, created_at, read_text),
};

// rewardsClaimed uses read_rewards_claimed, so an array from the streaks feed is turned into the
// stored text and a string is kept.
const FieldReader<RestoreStreak> kStreak[] = {
    DW_F(RestoreStreak, "streakId", R::required, streak_id, read_text),
    DW_F(RestoreStreak, "startDate", R::required, start_date, read_text),
    DW_F(RestoreStreak, "endDate", R::optional, end_date, read_opt_text),
    DW_F(RestoreStreak, "length", R::required, length, read_i32),
    DW_F(RestoreStreak, "isCurrent", R::required, is_current, read_bool),
    DW_F(RestoreStreak, "rewardsClaimed", R::optional, rewards_claimed, read_rewards_claimed),
};

const FieldReader<RestoreProtectionShield> kShield[] = {
    DW_F(RestoreProtectionShield, "id", R::required, id, read_text),
    DW_F(RestoreProtectionShield, "total", R::required, total, read_i32),
    DW_F(RestoreProtectionShield, "maxHold", R::required, max_hold, read_i32),
    DW_F(RestoreProtectionShield, "updatedAt", R::required, updated_at, read_text),
};

const FieldReader<RestoreUserLevel> kUserLevel[] = {
    DW_F(RestoreUserLevel, "id", R::required, id, read_text),
    DW_F(RestoreUserLevel, "totalPoints", R::required, total_points, read_i64),
    DW_F(RestoreUserLevel, "currentLevel", R::required, current_level, read_i32),
    DW_F(RestoreUserLevel, "pointsToNext", R::required, points_to_next, read_i64),
    DW_F(RestoreUserLevel, "updatedAt", R::required, updated_at, read_text),
};

const FieldReader<RestorePointLog> kPointLog[] = {
    DW_F(RestorePointLog, "logId", R::required, log_id, read_text),
    DW_F(RestorePointLog, "source", R::required, source, read_text),
    DW_F(RestorePointLog, "points", R::required, points, read_i64),
    DW_F(RestorePointLog, "description", R::optional, description, read_opt_text),
    DW_F(RestorePointLog, "createdAt", R::required, created_at, read_text),
};

const FieldReader<RestoreShieldUsage> kShieldUsage[] = {
    DW_F(RestoreShieldUsage, "date", R::required, date, read_text),
    DW_F(RestoreShieldUsage, "usedAt", R::required, used_at, read_text),
};

#undef DW_F

// A document member: null leaves the list not given.
#define DW_LIST(key, member, Record, table)                                                     \
  FieldReader<RestoreData> {                                                                    \
    key, R::optional, [](RestoreData& d, const Json& v) -> Status {                             \
      if (v.is_null()) return {};                                                               \
      return assign(d.member, read_record_list<Record>(v, #Record, std::span(table)));          \
    }                                                                                           \
  }

// Every entry is optional, so an object with none of these keys, or only unknown ones, reads as a
// RestoreData with every list absent.
const FieldReader<RestoreData> kDocument[] = {
    DW_LIST("apps", apps, RestoreApp, kApp),
    DW_LIST("categories", categories, RestoreCategory, kCategory),
    DW_LIST("userAppCategories", user_app_categories, RestoreUserAppCategory, kUserAppCategory),
    DW_LIST("rules", rules, RestoreRule, kRule),
    DW_LIST("events", events, RestoreEvent, kEvent),
    DW_LIST("dailyAggs", daily_aggs, RestoreDailyAgg, kDailyAgg),
    DW_LIST("heatmapHourly", heatmap_hourly, RestoreHeatmapHourly, kHeatmap),
    DW_LIST("goals", goals, RestoreGoal, kGoal),
    DW_LIST("goalProgress", goal_progress, RestoreGoalProgress, kGoalProgress),
    DW_LIST("userAchievements", user_achievements, RestoreUserAchievement, kUserAchievement),
    DW_LIST("checkIns", check_ins, RestoreCheckIn, kCheckIn),
    DW_LIST("streaks", streaks, RestoreStreak, kStreak),
    DW_LIST("protectionShields", protection_shields, RestoreProtectionShield, kShield),
    DW_LIST("userLevels", user_levels, RestoreUserLevel, kUserLevel),
    DW_LIST("pointLogs", point_logs, RestorePointLog, kPointLog),
    DW_LIST("shieldUsage", shield_usage, RestoreShieldUsage, kShieldUsage),
};

#undef DW_LIST

}  // namespace

Result<RestoreData> read_restore_data(const Json& v) {
  // With two bad lists in one object, the refusal from the list whose key sorts first, for example
  // apps before events, is the one returned.
  return read_sorted_record<RestoreData>(v, "RestoreData", std::span(kDocument));
}

}  // namespace dw
