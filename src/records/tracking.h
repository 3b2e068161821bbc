// Records of tracking, settings and classification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/time.h"
#include "records/enums.h"
#include "records/values.h"

namespace dw {

struct Settings {
  bool record_window_title = true;
  bool record_url = true;
  std::vector<std::string> blacklisted_apps;
  std::vector<std::string> blacklisted_domains;
  std::uint64_t idle_threshold_seconds = 180;
  std::uint64_t sample_interval_ms = 2000;
  bool auto_start = true;
  bool show_tray_icon = true;
  FocusStrictness focus_strictness = FocusStrictness::minimize_other;

  bool operator==(const Settings&) const = default;
};

// The spans of the two numbers the tracker uses: past a day without input
// nobody is merely idle, and the loop samples at least once a minute and at
// most twice a second. update_settings refuses values outside them.
inline constexpr std::uint64_t kIdleThresholdMinSecs = 10, kIdleThresholdMaxSecs = 86400;
inline constexpr std::uint64_t kSampleIntervalMinMs = 500, kSampleIntervalMaxMs = 60000;

Json to_json(const Settings& s);
Result<Settings> read_settings(const Json& v);
// The stored "main" text: absent text, text that is not JSON, or JSON that is
// not a complete Settings record gives the whole default record. The two
// numbers are brought into the spans above (a text written by set_kv_setting
// is not checked), so the record read is the one the tracker uses and can be
// sent back to update_settings unchanged.
Settings settings_from_stored_text(std::optional<std::string_view> text);

// The identity of an application. The browser domain and page title ride
// along in memory for the tracker and are never written.
struct AppInfo {
  std::string app_id;
  std::string process_name;
  std::string display_name;
  std::optional<std::string> icon_path;
  std::optional<std::string> bundle_id;
  std::optional<std::string> bundle_path;
  std::optional<std::string> exe_path;
  std::optional<std::string> desktop_id;
  std::optional<std::string> url_domain;
  std::optional<std::string> page_title;

  bool operator==(const AppInfo&) const = default;
};

Json to_json(const AppInfo& a);

struct TrackingStatus {
  bool is_tracking = false;
  std::optional<AppInfo> current_app;
  std::optional<Timestamp> session_start_time;
  std::uint64_t today_total_sec = 0;
  std::uint64_t today_focus_sec = 0;
};

Json to_json(const TrackingStatus& s);

struct Category {
  std::string category_id;
  std::string name;
  std::string color;
  double score_default = 0.0;
  std::optional<std::string> icon;
  std::optional<std::string> description;
  bool is_custom = false;
  std::int32_t sort_order = 0;

  bool operator==(const Category&) const = default;
};

Json to_json(const Category& c);
Result<Category> read_category(const Json& v);

struct Rule {
  std::string rule_id;
  MatchType match_type = MatchType::process;
  std::string pattern;
  std::string category_id;  // "" for a rule without category
  double productivity_score = 0.0;
  bool enabled = true;

  bool operator==(const Rule&) const = default;
};

Json to_json(const Rule& r);
Result<Rule> read_rule(const Json& v);

struct DetectedApp {
  std::string app_id;
  std::string process_name;
  std::string display_name;
  std::optional<std::string> icon_path;
  std::string category_id;
  std::uint64_t total_time_sec = 0;
  std::optional<Timestamp> last_used;
};

Json to_json(const DetectedApp& d);

struct UserAppCategory {
  std::string app_id;
  std::string category_id;
  std::optional<std::string> custom_name;
};

Json to_json(const UserAppCategory& u);

}  // namespace dw
