/*
 * Serialises the tracking, settings and classification records to JSON and reads Settings,
 * Category and Rule through FieldReader tables passed to read_record, each read starting from the
 * record's default value. The writers use the same key names as the reading tables.
 * settings_from_stored_text builds on read_settings: any failure along its way yields the default
 * Settings, and a successful read has its idle threshold and sample interval clamped into the
 * tracker's spans.
 */
#include "records/tracking.h"

#include <algorithm>

#include "records/reader.h"

namespace dw {
namespace {

using R = FieldUse;

// Every key is required except focusStrictness, which is marked defaulted; the read starts from
// Settings{}, whose focus_strictness is minimize_other.
const FieldReader<Settings> kSettingsFields[] = {
    {"recordWindowTitle", R::required, [](Settings& s, const Json& v) { return assign(s.record_window_title, read_bool(v)); }},
    {"recordUrl", R::required, [](Settings& s, const Json& v) { return assign(s.record_url, read_bool(v)); }},
    {"blacklistedApps", R::required, [](Settings& s, const Json& v) { return assign(s.blacklisted_apps, read_text_list(v)); }},
    {"blacklistedDomains", R::required,
     [](Settings& s, const Json& v) { return assign(s.blacklisted_domains, read_text_list(v)); }},
    {"idleThresholdSeconds", R::required,
     [](Settings& s, const Json& v) { return assign(s.idle_threshold_seconds, read_u64(v)); }},
    {"sampleIntervalMs", R::required, [](Settings& s, const Json& v) { return assign(s.sample_interval_ms, read_u64(v)); }},
    {"autoStart", R::required, [](Settings& s, const Json& v) { return assign(s.auto_start, read_bool(v)); }},
    {"showTrayIcon", R::required, [](Settings& s, const Json& v) { return assign(s.show_tray_icon, read_bool(v)); }},
    {"focusStrictness", R::defaulted,
     [](Settings& s, const Json& v) { return assign(s.focus_strictness, read_enum<FocusStrictness>(v)); }},
};

// isCustom and sortOrder are marked defaulted, against Category{} where they are false and 0; the
// restore reader in sync.cpp requires both.
const FieldReader<Category> kCategoryFields[] = {
    {"categoryId", R::required, [](Category& c, const Json& v) { return assign(c.category_id, read_text(v)); }},
    {"name", R::required, [](Category& c, const Json& v) { return assign(c.name, read_text(v)); }},
    {"color", R::required, [](Category& c, const Json& v) { return assign(c.color, read_text(v)); }},
    {"scoreDefault", R::required, [](Category& c, const Json& v) { return assign(c.score_default, read_f64(v)); }},
    {"icon", R::optional, [](Category& c, const Json& v) { return assign(c.icon, read_opt_text(v)); }},
    {"description", R::optional, [](Category& c, const Json& v) { return assign(c.description, read_opt_text(v)); }},
    {"isCustom", R::defaulted, [](Category& c, const Json& v) { return assign(c.is_custom, read_bool(v)); }},
    {"sortOrder", R::defaulted, [](Category& c, const Json& v) { return assign(c.sort_order, read_i32(v)); }},
};

// All six keys are required, categoryId included, and matchType must read as a MatchType through
// read_enum.
const FieldReader<Rule> kRuleFields[] = {
    {"ruleId", R::required, [](Rule& r, const Json& v) { return assign(r.rule_id, read_text(v)); }},
    {"matchType", R::required, [](Rule& r, const Json& v) { return assign(r.match_type, read_enum<MatchType>(v)); }},
    {"pattern", R::required, [](Rule& r, const Json& v) { return assign(r.pattern, read_text(v)); }},
    {"categoryId", R::required, [](Rule& r, const Json& v) { return assign(r.category_id, read_text(v)); }},
    {"productivityScore", R::required, [](Rule& r, const Json& v) { return assign(r.productivity_score, read_f64(v)); }},
    {"enabled", R::required, [](Rule& r, const Json& v) { return assign(r.enabled, read_bool(v)); }},
};

}  // namespace

Json to_json(const Settings& s) {
  Json j = Json::object();
  j["recordWindowTitle"] = s.record_window_title;
  j["recordUrl"] = s.record_url;
  j["blacklistedApps"] = json_text_list(s.blacklisted_apps);
  j["blacklistedDomains"] = json_text_list(s.blacklisted_domains);
  j["idleThresholdSeconds"] = s.idle_threshold_seconds;
  j["sampleIntervalMs"] = s.sample_interval_ms;
  j["autoStart"] = s.auto_start;
  j["showTrayIcon"] = s.show_tray_icon;
  // focusStrictness is written with enum_to_json, the writing side of the read_enum used in the
  // settings table.
  j["focusStrictness"] = enum_to_json(s.focus_strictness);
  return j;
}

Result<Settings> read_settings(const Json& v) {
  return read_record<Settings>(v, "Settings", kSettingsFields, Settings{});
}

Settings settings_from_stored_text(std::optional<std::string_view> text) {
  if (!text) return Settings{};
  auto parsed = parse_json(*text);
  if (!parsed) return Settings{};
  auto settings = read_settings(*parsed);
  if (!settings) return Settings{};
  // Example: a stored idle threshold of 5 becomes 10 and a sample interval of 100000 ms becomes
  // 60000; values already inside the spans, such as the defaults 180 and 2000, are left as they
  // are.
  settings->idle_threshold_seconds =
      std::clamp(settings->idle_threshold_seconds, kIdleThresholdMinSecs, kIdleThresholdMaxSecs);
  settings->sample_interval_ms = std::clamp(settings->sample_interval_ms, kSampleIntervalMinMs, kSampleIntervalMaxMs);
  return std::move(*settings);
}

Json to_json(const AppInfo& a) {
  Json j = Json::object();
  j["appId"] = a.app_id;
  j["processName"] = a.process_name;
  j["displayName"] = a.display_name;
  // iconPath is always written through json_opt_text, while the four platform identifiers below
  // appear only when set.
  j["iconPath"] = json_opt_text(a.icon_path);
  if (a.bundle_id) j["bundleId"] = *a.bundle_id;
  if (a.bundle_path) j["bundlePath"] = *a.bundle_path;
  if (a.exe_path) j["exePath"] = *a.exe_path;
  if (a.desktop_id) j["desktopId"] = *a.desktop_id;
  return j;
}

Json to_json(const TrackingStatus& s) {
  Json j = Json::object();
  j["isTracking"] = s.is_tracking;
  // currentApp is the nested AppInfo object, with its keys as written above, or null when no app
  // is current.
  j["currentApp"] = s.current_app ? to_json(*s.current_app) : Json(nullptr);
  j["sessionStartTime"] = json_opt_timestamp(s.session_start_time);
  j["todayTotalSec"] = s.today_total_sec;
  j["todayFocusSec"] = s.today_focus_sec;
  return j;
}

Json to_json(const Category& c) {
  Json j = Json::object();
  j["categoryId"] = c.category_id;
  j["name"] = c.name;
  j["color"] = c.color;
  j["scoreDefault"] = c.score_default;
  j["icon"] = json_opt_text(c.icon);
  j["description"] = json_opt_text(c.description);
  j["isCustom"] = c.is_custom;
  j["sortOrder"] = c.sort_order;
  return j;
}

Result<Category> read_category(const Json& v) {
  return read_record<Category>(v, "Category", kCategoryFields, Category{});
}

Json to_json(const Rule& r) {
  Json j = Json::object();
  j["ruleId"] = r.rule_id;
  j["matchType"] = enum_to_json(r.match_type);
  j["pattern"] = r.pattern;
  // categoryId is written as stored, including the empty text, and matchType goes through
  // enum_to_json.
  j["categoryId"] = r.category_id;
  j["productivityScore"] = r.productivity_score;
  j["enabled"] = r.enabled;
  return j;
}

Result<Rule> read_rule(const Json& v) { return read_record<Rule>(v, "Rule", kRuleFields, Rule{}); }

Json to_json(const DetectedApp& d) {
  Json j = Json::object();
  j["appId"] = d.app_id;
  j["processName"] = d.process_name;
  j["displayName"] = d.display_name;
  j["iconPath"] = json_opt_text(d.icon_path);
  // categoryId is plain text here, while iconPath and lastUsed go through the optional writers.
  j["categoryId"] = d.category_id;
  j["totalTimeSec"] = d.total_time_sec;
  j["lastUsed"] = json_opt_timestamp(d.last_used);
  return j;
}

Json to_json(const UserAppCategory& u) {
  Json j = Json::object();
  j["appId"] = u.app_id;
  j["categoryId"] = u.category_id;
  // The customName key is written whether or not a custom name is set.
  j["customName"] = json_opt_text(u.custom_name);
  return j;
}

}  // namespace dw
