/*
 * Drives the tracking and focus commands as the app would. SetUp registers them in a fresh
 * CommandRegistry and points the AppState at the fixture's database, tracker, platform and
 * hand-set clock; each test then calls commands by name with JSON argument text. Replies come back
 * as compact JSON text from ok or as refusal text from error, so expectations compare exact
 * strings, key order included. The fixture's exec and count helpers seed and inspect tables
 * directly. Calls to show, advance and the tracker's sample take the place of a running tracker
 * loop.
 */
#include <gtest/gtest.h>

#include "commands/command.h"
#include "database/tracking.h"
#include "tracker/tracker_test_fixture.h"

namespace dw {
namespace {

class TrackingCommands : public testing::TrackerFixture {
 protected:
  // The fixture's own SetUp must run first so that db, tracker and platform exist before they are
  // copied into state. The clock lambdas capture this, so a later change to now or mono is what
  // every command reads. Replacing spawn with a function that discards its argument keeps the
  // tracker from running work on its own, which leaves sampling to explicit calls such as the one
  // in TrackingControlAndStatus.
  void SetUp() override {
    TrackerFixture::SetUp();
    register_tracking_commands(reg);
    register_focus_commands(reg);
    state.db = db;
    state.tracker = tracker;
    state.platform = platform;
    state.clock = Clock{[this] { return now; }, [this] { return mono; }};
    tracker->spawn = [](std::function<void()>) {};
  }
  // args must be JSON text because the parse result is dereferenced without a check; the default
  // "{}" suits commands that take no arguments.
  Result<Json> call(std::string_view name, const char* args = "{}") {
    CommandContext ctx{state, name};
    const CommandFn* fn = reg.find(name);
    EXPECT_TRUE(fn) << name;
    return (*fn)(ctx, *parse_json(args));
  }
  // On failure this returns an empty string, so an equality check against a real reply still
  // fails, after the error text has been reported.
  std::string ok(std::string_view name, const char* args = "{}") {
    auto r = call(name, args);
    EXPECT_TRUE(r.ok()) << name << ": " << r.error();
    return r.ok() ? to_compact(*r) : "";
  }
  // Returns the refusal text, or an empty string when the command unexpectedly succeeded, which
  // makes any find or rfind check on it fail.
  std::string error(std::string_view name, const char* args = "{}") {
    auto r = call(name, args);
    EXPECT_FALSE(r.ok()) << name;
    return r.ok() ? "" : r.error();
  }
  CommandRegistry reg;
  AppState state;
};

// This is exactly what get_settings answers when no usable settings row is stored. focusStrictness
// falls back to "minimize_other" even when the stored row omits it, as the first case below shows.
constexpr const char* kDefaults =
    R"({"recordWindowTitle":true,"recordUrl":true,"blacklistedApps":[],"blacklistedDomains":[],)"
    R"("idleThresholdSeconds":180,"sampleIntervalMs":2000,"autoStart":true,"showTrayIcon":true,)"
    R"("focusStrictness":"minimize_other"})";

// Every case stores one raw text under key 'main' and checks what get_settings reads back. An
// object with an unknown "extra" key is accepted, and the key is dropped. A positional array of
// nine values is read in the same field order. A missing field, a wrongly typed field, a ten-value
// array or non-JSON text all fall back to kDefaults.
TEST_F(TrackingCommands, SettingsReaderOverStoredTexts) {
  struct Case {
    const char* stored;
    const char* want;  // nullptr: the defaults
  };
  // Worked clamps from the cases: idle 5 reads as 10 and 18446744073709551615 reads as 86400;
  // sample 0 reads as 500, while 600 is inside the span and stays 600.
  const Case cases[] = {
      {R"({"recordWindowTitle":false,"recordUrl":false,"blacklistedApps":["a"],"blacklistedDomains":["b.com"],)"
       R"("idleThresholdSeconds":60,"sampleIntervalMs":1000,"autoStart":false,"showTrayIcon":false,"extra":1})",
       R"({"recordWindowTitle":false,"recordUrl":false,"blacklistedApps":["a"],"blacklistedDomains":["b.com"],)"
       R"("idleThresholdSeconds":60,"sampleIntervalMs":1000,"autoStart":false,"showTrayIcon":false,)"
       R"("focusStrictness":"minimize_other"})"},
      // Numbers outside the spans the tracker uses read as the nearest edge:
      // what is answered is what is in force, and update_settings takes it back.
      {R"([false,true,[],[],5,600,true,true,"overlay"])",
       R"({"recordWindowTitle":false,"recordUrl":true,"blacklistedApps":[],"blacklistedDomains":[],)"
       R"("idleThresholdSeconds":10,"sampleIntervalMs":600,"autoStart":true,"showTrayIcon":true,)"
       R"("focusStrictness":"overlay"})"},
      {R"([false,true,[],[],18446744073709551615,0,true,true,"overlay"])",
       R"({"recordWindowTitle":false,"recordUrl":true,"blacklistedApps":[],"blacklistedDomains":[],)"
       R"("idleThresholdSeconds":86400,"sampleIntervalMs":500,"autoStart":true,"showTrayIcon":true,)"
       R"("focusStrictness":"overlay"})"},
      {R"({"recordWindowTitle":false,"recordUrl":true,"blacklistedApps":[],"blacklistedDomains":[],)"
       R"("idleThresholdSeconds":5,"sampleIntervalMs":600,"autoStart":true})",
       nullptr},  // showTrayIcon missing
      {R"({"recordWindowTitle":"no","recordUrl":true,"blacklistedApps":[],"blacklistedDomains":[],)"
       R"("idleThresholdSeconds":5,"sampleIntervalMs":600,"autoStart":true,"showTrayIcon":true})",
       nullptr},
      {R"([false,true,[],[],5,600,true,true,"overlay",1])", nullptr},
      {"not json", nullptr},
  };
  for (const auto& c : cases) {
    // Clearing the table keeps exactly one 'main' row in force for each case.
    exec("DELETE FROM settings");
    {
      // The inner block ends the guard, and with it the lock, before get_settings runs.
      auto g = db->lock();
      auto s = g->prepare("INSERT INTO settings (key, value) VALUES ('main', ?1)");
      ASSERT_TRUE(s->bind_all(c.stored).run().ok());
    }
    EXPECT_EQ(ok("get_settings"), c.want ? c.want : kDefaults) << c.stored;
  }
}

// An accepted update answers null and reaches the tracker at once: both record flags become false,
// the sample interval becomes 3000, and the tray callback fires exactly once with "tray hidden".
// The update leaves out focusStrictness, and the stored value keeps "minimize_other". A negative
// idleThresholdSeconds makes the whole settings argument invalid.
TEST_F(TrackingCommands, UpdateSettingsStoresAndReachesTheTracker) {
  platform->shell.set_tray_visible = [this](bool v) { calls.push_back(v ? "tray shown" : "tray hidden"); };
  EXPECT_EQ(ok("get_settings"), kDefaults);
  EXPECT_EQ(ok("update_settings",
               R"({"settings":{"recordWindowTitle":false,"recordUrl":false,"blacklistedApps":[],)"
               R"("blacklistedDomains":["x.org"],"idleThresholdSeconds":90,"sampleIntervalMs":3000,)"
               R"("autoStart":true,"showTrayIcon":false}})"),
            "null");
  EXPECT_FALSE(tracker->state.record_url);
  EXPECT_FALSE(tracker->state.record_window_title);
  EXPECT_EQ(tracker->state.sample_interval_ms, 3000u);
  EXPECT_EQ(calls, std::vector<std::string>{"tray hidden"});
  EXPECT_NE(ok("get_settings").find(R"("focusStrictness":"minimize_other")"), std::string::npos);
  EXPECT_NE(error("update_settings", R"({"settings":{"recordWindowTitle":true,"recordUrl":false,"blacklistedApps":[],)"
                                     R"("blacklistedDomains":[],"idleThresholdSeconds":-1,"sampleIntervalMs":3000,)"
                                     R"("autoStart":true,"showTrayIcon":true}})")
                .find("invalid args `settings` for command `update_settings`"),
            std::string::npos);
}

// A key never written reads as null. Writing a key twice leaves one row holding the last value.
// The key 'main' is refused with the write-failure prefix, so the structured settings record
// cannot be replaced through this path, and get_settings still answers the defaults.
TEST_F(TrackingCommands, KeyValueEntries) {
  EXPECT_EQ(ok("get_kv_setting", R"({"key":"onboarding_completed"})"), "null");
  ok("set_kv_setting", R"({"key":"k","value":"1"})");
  ok("set_kv_setting", R"({"key":"k","value":"2"})");
  EXPECT_EQ(ok("get_kv_setting", R"({"key":"k"})"), "\"2\"");
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE key = 'k'"), 1);
  EXPECT_EQ(error("set_kv_setting", R"({"key":"main","value":"{}"})").rfind("写入设置失败: ", 0), 0u);
  EXPECT_EQ(ok("get_settings"), kDefaults);
}

// The first category listed is the seeded cat_other. Adding the same categoryId twice fails on the
// table's UNIQUE constraint. An app pin that names an unknown category fails on the FOREIGN KEY
// check.
TEST_F(TrackingCommands, Categories) {
  EXPECT_EQ(ok("get_categories").substr(0, 30), R"([{"categoryId":"cat_other","na)");
  const char* custom = R"({"category":{"categoryId":"mine","name":"Mine","color":"#123456","scoreDefault":0.5,)"
                       R"("isCustom":true}})";
  ok("add_category", custom);
  EXPECT_EQ(error("add_category", custom).rfind("添加分类失败: UNIQUE constraint failed", 0), 0u);
  ok("set_app_category", R"({"appId":"code","categoryId":"mine","customName":"Code"})");
  // Deleting moves the pins to the seeded fallback category.
  ok("delete_category", R"({"categoryId":"mine"})");
  // The pin keeps its customName and only changes its categoryId.
  EXPECT_EQ(ok("get_user_app_categories"), R"([{"appId":"code","categoryId":"cat_other","customName":"Code"}])");
  EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE category_id = 'mine'"), 0);
  // Built-in rows stay.
  ok("delete_category", R"({"categoryId":"cat_dev"})");
  // Deleting a built-in category still answers success, but its row remains.
  EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE category_id = 'cat_dev'"), 1);
  EXPECT_NE(error("set_app_category", R"({"appId":"x","categoryId":"development"})").find("FOREIGN KEY"),
            std::string::npos);
}

// Rules of three match kinds are added with a productivity score of -1.0. An empty categoryId is
// stored as NULL, while a categoryId naming no category fails on the foreign key.
TEST_F(TrackingCommands, RulesAndDistractionCheck) {
  ok("add_rule", R"({"rule":{"ruleId":"r1","matchType":"process","pattern":"Steam","categoryId":"",)"
                 R"("productivityScore":-1.0,"enabled":true}})");
  ok("add_rule", R"({"rule":{"ruleId":"r2","matchType":"domain","pattern":"x.com","categoryId":"cat_media",)"
                 R"("productivityScore":-1.0,"enabled":true}})");
  ok("add_rule", R"({"rule":{"ruleId":"r3","matchType":"title","pattern":"news","categoryId":"",)"
                 R"("productivityScore":-1.0,"enabled":true}})");
  EXPECT_EQ(error("add_rule", R"({"rule":{"ruleId":"r4","matchType":"process","pattern":"a","categoryId":"development",)"
                              R"("productivityScore":0.0,"enabled":true}})"),
            "添加规则失败: FOREIGN KEY constraint failed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules WHERE rule_id = 'r1' AND category_id IS NULL"), 1);
  struct Case {
    const char* args;
    const char* want;
  };
  // Process patterns match inside the app id regardless of case: "Steam" matches steam_launcher. A
  // domain rule matches the domain itself and its subdomains (a.x.com). A missing or null domain
  // never matches a domain rule. A title rule is not tested against the app id, so news_reader
  // stays false.
  const Case cases[] = {
      {R"({"appId":"steam_launcher","domain":null})", "true"},
      {R"({"appId":"code","domain":"x.com"})", "true"},
      {R"({"appId":"code","domain":"a.x.com"})", "true"},
      {R"({"appId":"code","domain":"netflix.com"})", "false"},
      {R"({"appId":"code"})", "false"},
      {R"({"appId":"news_reader","domain":null})", "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(ok("check_distraction", c.args), c.want) << c.args;
  // With the score raised to -0.9, the same process rule no longer marks steam as a distraction.
  ok("update_rule", R"({"rule":{"ruleId":"r1","matchType":"process","pattern":"Steam","categoryId":"",)"
                    R"("productivityScore":-0.9,"enabled":true}})");
  EXPECT_EQ(ok("check_distraction", R"({"appId":"steam","domain":null})"), "false");
  ok("delete_rule", R"({"ruleId":"r2"})");
  // Deleting a rule id that does not exist still succeeds.
  ok("delete_rule", R"({"ruleId":"nothing"})");
  EXPECT_EQ(ok("check_distraction", R"({"appId":"code","domain":"x.com"})"), "false");
  // Blank patterns name nothing, whatever their kind.
  exec("INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled) VALUES "
       "('b1', 'process', '', NULL, -1.0, 1), ('b2', 'process', '  ', NULL, -1.0, 1), "
       "('b3', 'domain', ' ', NULL, -1.0, 1)");
  EXPECT_EQ(ok("check_distraction", R"({"appId":"code","domain":"x.com"})"), "false");
  EXPECT_EQ(ok("check_distraction", R"({"appId":"code","domain":null})"), "false");
}

// Category attribution per app: a user pin wins over rules. This matters for pinned_editor, which
// contains the process pattern 'edit' yet reports its pinned cat_comm. For myeditor both 'edit'
// and 'myedit' occur and 'myedit' is chosen, while 'my_ditor' does not occur. An app with no
// matching rule and no pin reports "other".
TEST_F(TrackingCommands, DetectedAppsAttribution) {
  exec("DELETE FROM rules");
  exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('myeditor', 'myeditor', 'My Editor'), "
       "('idle_one', 'idle_one', 'Idle One'), ('pinned', 'pinned_editor', 'Pinned')");
  exec("INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled) VALUES "
       "('a', 'process', 'edit', 'cat_docs', 0, 1), ('b', 'process', 'myedit', 'cat_dev', 0, 1), "
       "('c', 'process', 'my_ditor', 'cat_media', 0, 1)");
  exec("INSERT INTO user_app_categories VALUES ('pinned', 'cat_comm', NULL, 't', 't')");
  exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES "
       "('e1', '2024-03-05T10:00:00+00:00', '2024-03-05T10:01:00.500+00:00', 'myeditor', 0), "
       "('e2', '2024-03-05T11:00:00+00:00', '2024-03-05T11:00:30+00:00', 'pinned', 1)");
  // totalTimeSec drops the fraction: the span of 60.5 s reads as 60. The idle event e2 still
  // counts its 30 s. lastUsed is the latest end time in UTC with a Z suffix, keeping .500 when
  // present. An app with no events reports 0 and null, and comes last here, since the list runs by
  // total time.
  EXPECT_EQ(ok("get_detected_apps"),
            R"([{"appId":"myeditor","processName":"myeditor","displayName":"My Editor","iconPath":null,)"
            R"("categoryId":"cat_dev","totalTimeSec":60,"lastUsed":"2024-03-05T10:01:00.500Z"},)"
            R"({"appId":"pinned","processName":"pinned_editor","displayName":"Pinned","iconPath":null,)"
            R"("categoryId":"cat_comm","totalTimeSec":30,"lastUsed":"2024-03-05T11:00:30Z"},)"
            R"({"appId":"idle_one","processName":"idle_one","displayName":"Idle One","iconPath":null,)"
            R"("categoryId":"other","totalTimeSec":0,"lastUsed":null}])");
  // With rule 'b' disabled, 'edit' is the only process rule left that occurs in myeditor, so its
  // category becomes cat_docs.
  exec("UPDATE rules SET enabled = 0 WHERE rule_id = 'b'");
  EXPECT_NE(ok("get_detected_apps").find(R"("categoryId":"cat_docs")"), std::string::npos);
}

TEST_F(TrackingCommands, TrackingControlAndStatus) {
  EXPECT_EQ(ok("get_tracking_status"),
            R"({"isTracking":false,"currentApp":null,"sessionStartTime":null,"todayTotalSec":0,"todayFocusSec":0})");
  // Starting twice answers true both times and leaves the loop flag set.
  EXPECT_EQ(ok("start_tracking"), "true");
  EXPECT_EQ(ok("start_tracking"), "true");
  EXPECT_TRUE(state.tracker_loop_running->load());
  // Two samples 30 s apart on the same executable make one session of 30 s. Its start time equals
  // the clock value at the first sample, as the expected sessionStartTime shows.
  show("/usr/bin/code");
  tracker->state.sample();
  advance(std::chrono::seconds(30));
  tracker->state.sample();
  auto status = ok("get_tracking_status");
  EXPECT_NE(status.find(R"("isTracking":true,"currentApp":{"appId":"code","processName":"code")"), std::string::npos);
  EXPECT_NE(status.find(R"("sessionStartTime":"2024-03-05T10:00:00Z","todayTotalSec":30)"), std::string::npos);
  // toggle_tracking answers the state after toggling. Stopping twice answers true both times.
  EXPECT_EQ(ok("toggle_tracking"), "false");
  EXPECT_EQ(ok("toggle_tracking"), "true");
  EXPECT_EQ(ok("stop_tracking"), "true");
  EXPECT_EQ(ok("stop_tracking"), "true");
}

// Only apps with an exe_path can get an icon: the first repair run reports 1 (code), and a second
// run reports 0 because nothing is missing any more. Icons are written under an app_icons folder
// in data_dir, which is set beside the database file. An unknown app id is refused, and an app
// with no path answers null.
TEST_F(TrackingCommands, IconRepair) {
  exec("INSERT INTO apps (app_id, process_name, display_name, exe_path) VALUES ('code', 'code', 'code', '/usr/bin/code'),"
       " ('bare', 'bare', 'bare', NULL)");
  state.data_dir = std::filesystem::path(db->path()).parent_path();
  EXPECT_EQ(ok("refresh_missing_icons"), "1");
  EXPECT_EQ(ok("refresh_missing_icons"), "0");
  EXPECT_EQ(error("refresh_app_icon", R"({"appId":"ghost"})"), "应用 ghost 不存在");
  EXPECT_NE(ok("refresh_app_icon", R"({"appId":"code"})").find("app_icons/code.png"), std::string::npos);
  EXPECT_EQ(ok("refresh_app_icon", R"({"appId":"bare"})"), "null");
}

}  // namespace
}  // namespace dw
