/*
 * Tests the JSON writers and readers of the tracking records: settings, app info, tracking status,
 * categories, rules and classification records. Writers are checked against exact compact text,
 * which fixes key order and how absent values are written. Readers are fed case tables where a
 * null message means the input must be accepted and otherwise the error text must match exactly.
 * Settings are also checked through settings_from_stored_text, where any unreadable stored text
 * yields the whole default Settings rather than a mix of stored and default fields.
 */
#include "records/tracking.h"

#include <gtest/gtest.h>

namespace dw {
namespace {

using namespace std::chrono;
using namespace date::literals;

// Records a test failure with the parser's error when the fixture does not parse; the empty Json
// returned then lets the calling test go on and fail on its own expectations.
Json parse(const std::string& text) {
  auto r = parse_json(text);
  EXPECT_TRUE(r.ok()) << text << ": " << r.error();
  return r.ok() ? *r : Json();
}

// Compact form of a default-constructed Settings, nine keys in the order the writer emits them;
// the comparison is byte for byte, so changing a default or the key order means changing this
// text.
constexpr const char* kDefaultSettingsText =
    R"({"recordWindowTitle":true,"recordUrl":true,"blacklistedApps":[],"blacklistedDomains":[],)"
    R"("idleThresholdSeconds":180,"sampleIntervalMs":2000,"autoStart":true,"showTrayIcon":true,)"
    R"("focusStrictness":"minimize_other"})";

TEST(SettingsRecord, WritesNineKeysInOrder) {
  EXPECT_EQ(to_compact(to_json(Settings{})), kDefaultSettingsText);
}

TEST(SettingsRecord, ReaderCases) {
  // Eight of the nine keys, all with non-default values; focusStrictness is left out so each case
  // can add, repeat or vary it.
  const std::string full =
      R"("recordWindowTitle":false,"recordUrl":false,"blacklistedApps":["a.exe"],"blacklistedDomains":["x.com"],)"
      R"("idleThresholdSeconds":60,"sampleIntervalMs":1000,"autoStart":false,"showTrayIcon":false)";
  // The cases pin the reader's rules: focusStrictness may be absent, unknown keys such as theme
  // are ignored, a repeated key fails, enum names must match exactly, the array form takes fields
  // in writer order with 8 or 9 elements, and a negative count is rejected.
  struct Case {
    std::string json;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {"{" + full + R"(,"focusStrictness":"overlay"})", nullptr},
      {"{" + full + "}", nullptr},
      {"{" + full + R"(,"focusStrictness":"overlay","theme":"dark"})", nullptr},
      {R"({"recordWindowTitle":true,"blacklistedApps":[],"blacklistedDomains":[],"idleThresholdSeconds":1,)"
       R"("sampleIntervalMs":1,"autoStart":true,"showTrayIcon":true})",
       "missing field `recordUrl`"},
      {"{" + full + R"(,"recordUrl":true})", "duplicate field `recordUrl`"},
      {"{" + full + R"(,"focusStrictness":"block"})",
       "unknown variant `block`, expected one of `notify`, `steal_focus`, `overlay`, `minimize_other`"},
      {R"({"recordWindowTitle":1})", "invalid type: integer `1`, expected a boolean"},
      {R"([true,true,[],[],180,2000,true,true])", nullptr},
      {R"([true,true,[],[],180,2000,true,true,"notify"])", nullptr},
      {R"([true,true,[],[],180,2000,true])", "invalid length 7, expected struct Settings with 9 elements"},
      {R"([true,true,[],[],180,2000,true,true,"notify",1])", "invalid length 10, expected fewer elements in array"},
      {R"("settings")", "invalid type: string \"settings\", expected struct Settings"},
      {R"({"idleThresholdSeconds":-1})", "invalid value: integer `-1`, expected u64"},
  };
  // The ASSERT in the failure branch stops at an input that was wrongly accepted, before r.error()
  // is read.
  for (const auto& c : cases) {
    auto r = read_settings(parse(c.json));
    if (c.message) {
      ASSERT_FALSE(r.ok()) << c.json;
      EXPECT_EQ(r.error(), c.message) << c.json;
    } else {
      EXPECT_TRUE(r.ok()) << c.json << ": " << r.error();
    }
  }
  // Without focusStrictness the reader fills in minimize_other, the same value the default
  // Settings writes, while the given fields keep their values.
  auto read = read_settings(parse("{" + full + "}"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->focus_strictness, FocusStrictness::minimize_other);
  EXPECT_EQ(read->blacklisted_domains, std::vector<std::string>{"x.com"});
  EXPECT_EQ(read->idle_threshold_seconds, 60u);
}

TEST(SettingsRecord, StoredTextFallsBackToDefaultsAsAWhole) {
  Settings custom;
  custom.record_url = false;
  custom.focus_strictness = FocusStrictness::notify;
  custom.blacklisted_apps = {"game.exe"};
  // A custom Settings written compactly reads back equal, and whitespace around the text is
  // tolerated.
  const std::string stored = to_compact(to_json(custom));
  EXPECT_EQ(settings_from_stored_text(stored), custom);
  EXPECT_EQ(settings_from_stored_text("  " + stored + "\n"), custom);

  // Each of these yields the complete default Settings: an object holding only some fields is not
  // merged into defaults, and a duplicate key fails the whole text.
  const char* unreadable[] = {
      "{}", "not json", "", R"({"recordUrl":false})", R"({"recordUrl":false,"recordUrl":false})",
  };
  for (const char* text : unreadable) EXPECT_EQ(settings_from_stored_text(text), Settings{}) << text;
  // Trailing characters after the JSON value also make the whole text unreadable.
  EXPECT_EQ(settings_from_stored_text(stored + "x"), Settings{});
  EXPECT_EQ(settings_from_stored_text(std::nullopt), Settings{});
  std::string strict_name_wrong = stored;
  // Enum names are case sensitive: turning notify into Notify makes the text unreadable, so every
  // custom value, not just the strictness, is lost.
  strict_name_wrong.replace(strict_name_wrong.find("notify"), 6, "Notify");
  EXPECT_EQ(settings_from_stored_text(strict_name_wrong), Settings{});
}

TEST(AppInfoRecord, PlatformIdsLeftOutWhenAbsent) {
  AppInfo app{"code.exe", "Code.exe", "Code"};
  app.url_domain = "github.com";
  // url_domain and page_title are never written; iconPath is always written, as null when absent,
  // while exePath appears only once set.
  app.page_title = "never written";
  EXPECT_EQ(to_compact(to_json(app)), R"({"appId":"code.exe","processName":"Code.exe","displayName":"Code","iconPath":null})");
  app.exe_path = "C:\\Code.exe";
  EXPECT_EQ(to_compact(to_json(app)),
            R"({"appId":"code.exe","processName":"Code.exe","displayName":"Code","iconPath":null,"exePath":"C:\\Code.exe"})");
  app.icon_path = "/i.png";
  app.bundle_id = "b";
  app.bundle_path = "p";
  app.desktop_id = "d";
  // With every platform id set, keys follow a fixed order after iconPath (bundleId, bundlePath,
  // exePath, desktopId), whatever order the fields were set in.
  auto j = to_json(app);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"appId", "processName", "displayName", "iconPath", "bundleId",
                                            "bundlePath", "exePath", "desktopId"}));
}

TEST(TrackingStatusRecord, NullsAndTimestamps) {
  TrackingStatus s;
  // A default status writes null for the absent app and start time and 0 for both totals.
  EXPECT_EQ(to_compact(to_json(s)),
            R"({"isTracking":false,"currentApp":null,"sessionStartTime":null,"todayTotalSec":0,"todayFocusSec":0})");
  s.is_tracking = true;
  s.current_app = AppInfo{"a", "a.exe", "A"};
  // 2024-05-01 plus 8 h plus 500 ms is written as UTC text with milliseconds,
  // 2024-05-01T08:00:00.500Z; the nested app uses the AppInfo writer, so its null iconPath appears
  // too.
  s.session_start_time = Timestamp{date::sys_days{2024_y / 5 / 1}} + hours{8} + milliseconds{500};
  s.today_total_sec = 3600;
  EXPECT_EQ(to_compact(to_json(s)),
            R"({"isTracking":true,"currentApp":{"appId":"a","processName":"a.exe","displayName":"A","iconPath":null},)"
            R"("sessionStartTime":"2024-05-01T08:00:00.500Z","todayTotalSec":3600,"todayFocusSec":0})");
}

// The array form needs the four required fields plus icon and description; isCustom and sortOrder
// may be left off, so five elements fail, with the error naming the full length of 8.
TEST(CategoryRecord, ArrayAndObjectFormsWithTrailingDefaults) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"(["c","n","#fff",0.5,null,null])", nullptr},
      {R"(["c","n","#fff",0.5,null,null,true])", nullptr},
      {R"(["c","n","#fff",0.5,"i","d",true,3])", nullptr},
      {R"(["c","n","#fff",0.5,null])", "invalid length 5, expected struct Category with 8 elements"},
      {R"({"categoryId":"c","name":"n","color":"#fff","scoreDefault":1})", nullptr},
      {R"({"categoryId":"c","name":"n","color":"#fff"})", "missing field `scoreDefault`"},
      {R"({"categoryId":"c","name":"n","color":"#fff","scoreDefault":"x"})",
       "invalid type: string \"x\", expected f64"},
      {R"({"categoryId":"c","name":"n","color":"#fff","scoreDefault":0,"sortOrder":1.5})",
       "invalid type: floating point `1.5`, expected i32"},
  };
  for (const auto& c : cases) {
    auto r = read_category(parse(c.json));
    if (c.message) {
      ASSERT_FALSE(r.ok()) << c.json;
      EXPECT_EQ(r.error(), c.message) << c.json;
    } else {
      EXPECT_TRUE(r.ok()) << c.json << ": " << r.error();
    }
  }
  // Absent optional fields default to not custom, sortOrder 0 and no icon; the writer then emits
  // every key and writes scoreDefault as a float, so 1 becomes 1.0.
  auto c = read_category(parse(R"({"categoryId":"c","name":"n","color":"#fff","scoreDefault":1})"));
  ASSERT_TRUE(c.ok());
  EXPECT_FALSE(c->is_custom);
  EXPECT_EQ(c->sort_order, 0);
  EXPECT_EQ(c->icon, std::nullopt);
  EXPECT_EQ(to_compact(to_json(*c)),
            R"({"categoryId":"c","name":"n","color":"#fff","scoreDefault":1.0,"icon":null,"description":null,)"
            R"("isCustom":false,"sortOrder":0})");
}

TEST(RuleRecord, RoundTripAndEnumerationForms) {
  Rule rule{"r1", MatchType::domain, "youtube", "", -1.0, true};
  auto text = to_compact(to_json(rule));
  EXPECT_EQ(text,
            R"({"ruleId":"r1","matchType":"domain","pattern":"youtube","categoryId":"","productivityScore":-1.0,"enabled":true})");
  EXPECT_EQ(*read_rule(parse(text)), rule);
  // matchType may also be an object whose single key is the variant name with a null value, and an
  // integer score is accepted for the float field.
  auto obj_form = read_rule(parse(
      R"({"ruleId":"r1","matchType":{"domain":null},"pattern":"youtube","categoryId":"","productivityScore":-1,"enabled":true})"));
  ASSERT_TRUE(obj_form.ok()) << obj_form.error();
  EXPECT_EQ(*obj_form, rule);
  // The variant error is the one reported even though pattern and the later fields are absent.
  EXPECT_EQ(read_rule(parse(R"({"ruleId":"r1","matchType":"Domain"})")).error(),
            "unknown variant `Domain`, expected one of `process`, `domain`, `title`");
}

TEST(ClassificationRecords, DetectedAppAndUserCategory) {
  // Absent icon path and last-used time are written as null.
  DetectedApp d{"a", "a.exe", "A", std::nullopt, "other", 42, std::nullopt};
  EXPECT_EQ(to_compact(to_json(d)),
            R"({"appId":"a","processName":"a.exe","displayName":"A","iconPath":null,"categoryId":"other",)"
            R"("totalTimeSec":42,"lastUsed":null})");
  UserAppCategory u{"a", "cat_dev", "Editor"};
  // to_json_list writes each element with its record writer into a JSON array.
  EXPECT_EQ(to_compact(to_json_list(std::vector<UserAppCategory>{u})),
            R"([{"appId":"a","categoryId":"cat_dev","customName":"Editor"}])");
}

}  // namespace
}  // namespace dw
