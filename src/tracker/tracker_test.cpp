#include "tracker/tracker_state.h"

#include <gtest/gtest.h>

#include "core/utf8.h"
#include "database/classification.h"
#include "database/settings.h"
#include "database/sync_feeds.h"
#include "lib/log.h"
#include "tracker/tracker_test_fixture.h"

namespace dw {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::ScopedTz;
using testing::TrackerFixture;

class TrackerEvents : public TrackerFixture {
 protected:
  void SetUp() override {
    TrackerFixture::SetUp();
    tracker->state.start();
  }
};

TEST(AppNames, FromExecutablePath) {
  struct Case {
    const char* path;
    const char* process;
    const char* display;
    const char* id;
  };
  const Case cases[] = {
      {"/opt/tools/My Editor.EXE", "My Editor.EXE", "My Editor", "my_editor"},
      {"/opt/tools/tool.Exe", "tool.Exe", "tool.Exe", "tool.exe"},
      {"/usr/bin/code", "code", "code", "code"},
      {"/usr/lib/firefox-esr/firefox-esr", "firefox-esr", "firefox-esr", "firefox-esr"},
      {"/opt/Ärger Tool/ÄRGER APP.exe", "ÄRGER APP.exe", "ÄRGER APP", "ärger_app"},
      {"relative", "relative", "relative", "relative"},
  };
  for (const auto& c : cases) {
    AppNames n = app_names_from_path(c.path);
    EXPECT_EQ(n.process_name, c.process) << c.path;
    EXPECT_EQ(n.display_name, c.display) << c.path;
    EXPECT_EQ(n.app_id, c.id) << c.path;
  }
}

TEST_F(TrackerEvents, SameAppIsOneRowWhoseEndMoves) {
  show("/usr/bin/code");
  tick();
  tick_after(2s);
  tick_after(2s);
  auto rows = events();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].app_id, "code");
  EXPECT_EQ(rows[0].start, "2024-03-05T10:00:00+00:00");
  EXPECT_EQ(rows[0].end, "2024-03-05T10:00:04+00:00");
  EXPECT_FALSE(rows[0].idle);
  EXPECT_EQ(count("SELECT COUNT(*) FROM apps WHERE app_id = 'code' AND exe_path = '/usr/bin/code' AND icon_path "
                  "LIKE '%app_icons/code.png'"),
            1);
}

TEST_F(TrackerEvents, SwitchingBackAndForthGivesThreeRows) {
  show("/usr/bin/code");
  tick();
  show("/usr/bin/zutty");
  tick_after(2s);
  show("/usr/bin/code");
  tick_after(2s);
  auto rows = events();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].app_id, "code");
  EXPECT_EQ(rows[0].end, "2024-03-05T10:00:02+00:00");
  EXPECT_EQ(rows[1].app_id, "zutty");
  EXPECT_EQ(rows[1].start, "2024-03-05T10:00:02+00:00");
  EXPECT_EQ(rows[1].end, "2024-03-05T10:00:04+00:00");
  EXPECT_EQ(rows[2].app_id, "code");
}

TEST_F(TrackerEvents, IdleInAndOut) {
  show("/usr/bin/code");
  tick();
  idle_secs = 180;
  tick_after(2s);
  tick_after(2s);
  idle_secs = 0;
  tick_after(2s);
  auto rows = events();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].idle);
  EXPECT_TRUE(rows[1].idle);
  EXPECT_EQ(rows[1].app_id, "code");
  EXPECT_EQ(rows[1].start, "2024-03-05T10:00:02+00:00");
  EXPECT_EQ(rows[1].end, "2024-03-05T10:00:06+00:00");
  EXPECT_FALSE(rows[2].idle);
}

TEST_F(TrackerEvents, StopClosesAndStartBeginsANewRow) {
  show("/usr/bin/code");
  tick();
  advance(1500ms);
  tracker->state.stop();
  EXPECT_FALSE(tracker->state.current_event);
  advance(10s);
  tracker->state.start();
  tick();
  auto rows = events();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].end, "2024-03-05T10:00:01.500+00:00");
  EXPECT_EQ(rows[1].start, "2024-03-05T10:00:11.500+00:00");
}

struct MidnightCase {
  const char* zone;
  const char* start;            // first tick, UTC
  const char* tick;             // tick after local midnight, UTC
  const char* first_end;        // stored end of the first event
  const char* second_start;     // stored start of the second event
};

TEST_F(TrackerEvents, MidnightSplits) {
  const MidnightCase cases[] = {
      // Plain midnight.
      {"Europe/Berlin", "2024-03-05T22:59:58Z", "2024-03-05T23:00:01Z", "2024-03-05T23:00:00+00:00",
       "2024-03-05T23:00:00+00:00"},
      // Midnight happens twice: the earlier one.
      {"America/Havana", "2023-11-05T03:59:58Z", "2023-11-05T04:00:01Z", "2023-11-05T04:00:00+00:00",
       "2023-11-05T04:00:00+00:00"},
      // Midnight does not exist: the first moment of the day, 01:00 local.
      {"America/Sao_Paulo", "2018-11-04T02:59:58Z", "2018-11-04T03:00:01Z", "2018-11-04T03:00:00+00:00",
       "2018-11-04T03:00:00+00:00"},
  };
  for (const auto& c : cases) {
    ScopedTz tz(c.zone);
    exec("DELETE FROM activity_events");
    tracker->state.current_event.reset();
    tracker->state.last_sample.reset();
    tracker->state.last_tick_at.reset();
    now = at(c.start);
    show("/usr/bin/code");
    tick();
    now = at(c.tick);
    tick();
    auto rows = events();
    ASSERT_EQ(rows.size(), 2u) << c.zone;
    EXPECT_EQ(rows[0].end, c.first_end) << c.zone;
    EXPECT_EQ(rows[1].start, c.second_start) << c.zone;
    EXPECT_EQ(rows[1].end, timestamp_stored_text(now)) << c.zone;
    EXPECT_EQ(rows[1].app_id, "code") << c.zone;
  }
}

TEST_F(TrackerEvents, RepeatedMidnightSplitsOnce) {
  ScopedTz tz("America/Havana");
  now = at("2023-11-05T03:59:58Z");
  show("/usr/bin/code");
  tick();
  for (int i = 0; i < 60 * 30 + 5; ++i) tick_after(2s);  // past the second 00:00 local (05:00 UTC)
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(TrackerEvents, BrowserDomainTitleAndPrivacy) {
  struct Case {
    const char* name;
    bool record_url;
    bool record_titles;
    std::vector<std::string> blacklist;
    std::optional<std::string> domain;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {"recorded", true, true, {}, "mail.example.com", "Inbox"},
      {"url_off", false, true, {}, std::nullopt, std::nullopt},
      {"titles_off", true, false, {}, "mail.example.com", std::nullopt},
      {"blacklisted_parent", true, true, {" Example.COM "}, std::nullopt, std::nullopt},
      {"blacklisted_exact", true, true, {"mail.example.com"}, std::nullopt, std::nullopt},
      {"suffix_without_dot", true, true, {"ample.com"}, "mail.example.com", "Inbox"},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM activity_events");
    tracker->state.current_event.reset();
    tracker->state.last_sample.reset();
    tracker->state.record_url = c.record_url;
    tracker->state.record_window_title = c.record_titles;
    tracker->state.blacklisted_domains = c.blacklist;
    address = "https://mail.example.com/u/0";
    show("/usr/lib/chromium/chromium", "Inbox - Chromium");
    tick_after(1s);
    auto rows = events();
    ASSERT_EQ(rows.size(), 1u) << c.name;
    EXPECT_EQ(rows[0].app_id, "chromium");
    EXPECT_EQ(rows[0].domain, c.domain) << c.name;
    EXPECT_EQ(rows[0].title, c.title) << c.name;
  }
}

TEST_F(TrackerEvents, PageChangeStartsANewEventEvenWhenNotStored) {
  tracker->state.record_url = false;
  address = "a.example.org";
  show("/usr/bin/firefox-esr", "One \xE2\x80\x94 Mozilla Firefox");
  tick();
  show("/usr/bin/firefox-esr", "Two \xE2\x80\x94 Mozilla Firefox");
  tick_after(2s);
  EXPECT_EQ(events().size(), 2u);
  EXPECT_EQ(tracker->state.last_sample->page_title, "Two");
}

// File names and window titles are bytes: a program started from a Latin-1
// file name, and a browser whose title and address bar hold stray bytes, are
// stored as text every reader takes, and the icon is still read through the
// file's real name.
TEST_F(TrackerEvents, TextFromTheDesktopIsStoredAsValidUtf8) {
  std::vector<std::string> icon_paths;
  platform->icons.icon_for = [&](const std::string& exe, const std::string&) {
    icon_paths.push_back(exe);
    return std::optional<platform::Bitmap>(platform::Bitmap{1, 1, {1, 2, 3, 255}});
  };
  const std::string r = "\xEF\xBF\xBD";
  show("/opt/tools/caf\xE9", "caf\xE9 window");
  tick();
  address = "https://news.example/caf\xE9";
  show("/usr/bin/firefox-esr", "Caf\xE9 \xF0\x9F - Mozilla Firefox");
  tick_after(2s);
  show("/opt/tools/caf\xE9", "caf\xE9 window");
  tick_after(2s);
  tick_after(2s);

  auto apps = get_all_apps(*db);
  ASSERT_TRUE(apps.ok()) << apps.error();
  ASSERT_EQ(apps->size(), 2u);
  auto detected = get_detected_apps(*db);
  ASSERT_TRUE(detected.ok()) << detected.error();
  EXPECT_EQ(detected->size(), 2u);
  auto cafe = std::find_if(apps->begin(), apps->end(), [&](const AppInfo& a) { return a.app_id == "caf" + r; });
  ASSERT_NE(cafe, apps->end());
  EXPECT_EQ(cafe->process_name, "caf" + r);
  EXPECT_EQ(cafe->display_name, "caf" + r);
  EXPECT_EQ(cafe->exe_path, "/opt/tools/caf" + r);
  ASSERT_FALSE(icon_paths.empty());
  EXPECT_EQ(icon_paths.front(), "/opt/tools/caf\xE9");

  auto feed = get_events_since(*db, std::nullopt);
  ASSERT_TRUE(feed.ok()) << feed.error();
  ASSERT_EQ(feed->size(), 3u);
  EXPECT_EQ((*feed)[1].page_title, "Caf" + r + " " + r);
  EXPECT_EQ((*feed)[1].url_domain, "news.example");
  // Every text of every row the tracker wrote.
  for (const char* sql : {"SELECT app_id, process_name, display_name, icon_path, exe_path FROM apps",
                          "SELECT id, app_id, url_domain, page_title, ts_start, ts_end FROM activity_events"}) {
    auto g = db->lock();
    auto rows = g->prepare(sql);
    ASSERT_TRUE(rows.ok());
    while (*rows->step()) {
      for (int c = 0; c < rows->column_count(); ++c) {
        if (auto text = rows->col_opt_text(c)) {
          EXPECT_TRUE(is_valid_utf8(*text)) << sql << " column " << c;
        }
      }
    }
  }
}

TEST_F(TrackerEvents, HeartbeatShowsOnlyWhatIsStored) {
  log::Capture capture(log::Level::Info);
  tracker->state.blacklisted_domains = {"secret.example"};
  address = "https://www.secret.example/";
  show("/usr/bin/chromium", "Private page - Chromium");
  tick();
  bool saw = false;
  for (const auto& l : capture.lines()) {
    if (l.find("追踪器心跳") == std::string::npos) continue;
    saw = true;
    EXPECT_EQ(l.find("secret"), std::string::npos) << l;
    EXPECT_EQ(l.find("Private page"), std::string::npos) << l;
  }
  EXPECT_TRUE(saw);
}

TEST_F(TrackerEvents, GapClosesAtTheLastTickAndStartsAfresh) {
  show("/usr/bin/code");
  tick();
  tick_after(2s);
  tracker->state.focus_streak_ms = 500000;
  tick_after(std::chrono::hours(3));  // the machine slept
  auto rows = events();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].end, "2024-03-05T10:00:02+00:00");
  EXPECT_EQ(rows[1].start, "2024-03-05T13:00:02+00:00");
  EXPECT_EQ(tracker->state.focus_streak_ms, 0u);
}

TEST_F(TrackerEvents, TicksWithoutAWindow) {
  show("/usr/bin/code");
  tick();
  // Away with nothing in front: one idle event, extended.
  foreground.reset();
  idle_secs = 600;
  tick_after(2s);
  tick_after(2s);
  tick_after(2s);
  auto rows = events();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[1].idle);
  EXPECT_EQ(rows[1].app_id, "code");
  EXPECT_EQ(rows[1].end, "2024-03-05T10:00:06+00:00");
  // Back, still nothing in front: the idle event ends and nothing is extended.
  idle_secs = 0;
  tick_after(2s);
  tick_after(2s);
  rows = events();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].end, "2024-03-05T10:00:08+00:00");
  EXPECT_FALSE(tracker->state.current_event);
  EXPECT_FALSE(tracker->state.last_sample);
}

TEST_F(TrackerEvents, FailedInsertIsRetriedAtTheNextTick) {
  show("/usr/bin/code");
  exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON activity_events BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  tick();
  EXPECT_FALSE(tracker->state.current_event);
  exec("DROP TRIGGER refuse");
  tick_after(2s);
  auto rows = events();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].start, "2024-03-05T10:00:02+00:00");
}

TEST_F(TrackerEvents, SettingsInForceAreBounded) {
  Settings s;
  s.sample_interval_ms = 0;
  s.idle_threshold_seconds = 0;
  ASSERT_TRUE(save_settings(*db, s).ok());
  tracker->state.stop();
  tracker->state.start();
  // A stored record reads with its numbers in the spans the tracker uses.
  EXPECT_EQ(tracker->state.sample_interval_ms, 500u);
  EXPECT_EQ(tracker->state.idle_threshold_secs, 10u);
  tracker->state.sample_interval_ms = 3'600'000;
  EXPECT_EQ(tracker->state.effective_interval_ms(), 60000u);
  tracker->state.idle_threshold_secs = 0;
  EXPECT_EQ(tracker->state.effective_idle_threshold_secs(), 10u);
  show("/usr/bin/code");
  idle_secs = 9;
  tick();
  EXPECT_FALSE(events()[0].idle);
}

// An idle threshold past what the tracker uses, whether read from a stored
// text (written before such values were refused) or handed over directly, is held to
// a day: the sleep check's arithmetic stays in range and ticks two seconds
// apart extend one event instead of each looking like a sleep gap.
TEST_F(TrackerEvents, AHugeIdleThresholdStillRecords) {
  const std::string huge = R"({"recordWindowTitle":true,"recordUrl":true,"blacklistedApps":[],"blacklistedDomains":[],)"
                           R"("idleThresholdSeconds":18446744073709551615,"sampleIntervalMs":2000,"autoStart":true,)"
                           R"("showTrayIcon":true})";
  exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('main', '" + huge + "')");
  Settings direct;
  direct.idle_threshold_seconds = 9223372036854775807ull;
  for (int pass = 0; pass < 2; ++pass) {
    tracker->state.stop();
    tracker->state.start();
    if (pass == 1) tracker->state.apply_settings(direct);
    exec("DELETE FROM activity_events");
    show("/usr/bin/code");
    tick_after(1h);
    for (int i = 0; i < 4; ++i) tick_after(2s);
    auto rows = events();
    ASSERT_EQ(rows.size(), 1u) << "pass " << pass;
    EXPECT_EQ((*parse_rfc3339(rows[0].end) - *parse_rfc3339(rows[0].start)), std::chrono::seconds(8)) << "pass " << pass;
    EXPECT_EQ(tracker->state.effective_idle_threshold_secs(), 86400u);
  }
}

TEST(TrackerLoop, EndsOnlyWithTrackingOffAndNeverLeavesTrackingWithoutALoop) {
  auto handle = make_tracker(std::make_shared<platform::Platform>(), "/nonexistent", nullptr);
  auto running = std::make_shared<std::atomic<bool>>(false);
  int spawned = 0;
  handle->spawn = [&](std::function<void()>) { ++spawned; };
  spawn_tracker_loop(handle, running);
  spawn_tracker_loop(handle, running);
  EXPECT_EQ(spawned, 1);
  EXPECT_TRUE(running->load());
  // Tracking off: the turn ends the loop and clears the flag under the state lock.
  EXPECT_EQ(tracker_loop_turn(*handle, *running), std::nullopt);
  EXPECT_FALSE(running->load());
  // A start after that launches a new loop.
  spawn_tracker_loop(handle, running);
  EXPECT_EQ(spawned, 2);
}

}  // namespace
}  // namespace dw
