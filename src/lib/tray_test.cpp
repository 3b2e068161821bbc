/*
 * Exercises the tray logic at three levels: the formatting and choice of texts, the sources read
 * from an in-memory database, and the command and handler paths run through a dispatcher over the
 * fake platform. The fixture shares one AppState between the dispatcher and direct calls. It reads
 * back what reached the shell from the fake's state under its mutex. Menu texts reach the fake
 * only after mark_tray_menu_ready, so the tests that check items call it first.
 */
#include "lib/tray.h"

#include <gtest/gtest.h>

#include "commands/command.h"
#include "commands/test_call.h"
#include "database/schema.h"
#include "platform/fake/fake_platform.h"

namespace dw {
namespace {
using namespace std::chrono;
using testing_support::call_sync;

// Whole minutes are truncated, not rounded, so 59 s gives 0m and 3599 s gives 59m. From 3600 on
// the text is hours:minutes with two-digit minutes, so 3661 s is 61 minutes, shown as 1:01. Hours
// are not capped, so 90000 s gives 25:00.
TEST(Tray, FormatDurationShort) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0m"}, {59, "0m"}, {60, "1m"}, {3599, "59m"}, {3600, "1:00"}, {3661, "1:01"}, {7500, "2:05"}, {90000, "25:00"},
  };
  for (auto [s, want] : cases) EXPECT_EQ(format_duration_short(s), want) << s;
}

TEST(Tray, TextsFromFocusSessionOrTodaysTotals) {
  const SysTime now = SysTime(seconds(1714550400));  // 2024-05-01T08:00:00Z
  struct Case {
    const char* name;
    std::optional<ActiveFocus> focus;
    std::optional<TodayTotals> totals;
    std::optional<std::pair<const char*, const char*>> want;
  };
  const Case cases[] = {
      {"totals", std::nullopt, TodayTotals{7500, 3000}, std::pair{"2:05", "专注: 50m"}},
      {"630 s into 1500", ActiveFocus{"2024-05-01T07:49:30+00:00", 1500}, std::nullopt, std::pair{"专注 14m", "专注剩余: 14m"}},
      {"other offset", ActiveFocus{"2024-05-01T15:49:30+08:00", 1500}, TodayTotals{1, 1}, std::pair{"专注 14m", "专注剩余: 14m"}},
      {"overrun", ActiveFocus{"2024-05-01T07:26:40Z", 1500}, std::nullopt, std::pair{"专注 0m", "专注剩余: 0m"}},
      {"unreadable start", ActiveFocus{"yesterday", 1500}, std::nullopt, std::pair{"专注 25m", "专注剩余: 25m"}},
      {"future start", ActiveFocus{"2024-05-01T09:00:00Z", 1500}, std::nullopt, std::pair{"专注 25m", "专注剩余: 25m"}},
      {"totals unknown", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = compute_tray_texts(default_tray_labels(), c.focus, c.totals, now);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->title, c.want->first) << c.name;
    EXPECT_EQ(got->focus, c.want->second) << c.name;
  }
}

// On a fresh schema the focus source answers nothing while totals still answer zero. Among the
// inserted rows the completed one is skipped, and of the two active ones the later started_at
// wins.
TEST(Tray, SourcesReadTheNewestActiveSession) {
  auto db = create_database(":memory:");
  ASSERT_TRUE(db.ok()) << db.error();
  Clock clock{[] { return SysTime(seconds(1714550400)); }, [] { return MonoTime(); }};
  TraySources sources = tray_sources(*db, clock);
  EXPECT_FALSE(sources.active_focus().has_value());
  auto totals = sources.today_totals();
  ASSERT_TRUE(totals.has_value());
  EXPECT_EQ(totals->active_sec, 0);
  {
    auto g = (*db)->lock();
    ASSERT_TRUE(g->exec("INSERT INTO focus_sessions (id, started_at, target_sec, status) VALUES "
                        "('a', '2024-05-01T07:00:00+00:00', 600, 'completed'),"
                        "('b', '2024-05-01T07:30:00+00:00', 1500, 'active'),"
                        "('c', '2024-05-01T07:40:00+00:00', 900, 'active')")
                    .ok());
  }
  auto focus = sources.active_focus();
  ASSERT_TRUE(focus.has_value());
  EXPECT_EQ(focus->started_at, "2024-05-01T07:40:00+00:00");
  EXPECT_EQ(focus->target_sec, 900);
}

// Each test gets its own fake and AppState; the tray state starts with the default labels and the
// menu not ready.
struct TrayFixture : testing::Test {
  fake::FakePlatform fake = fake::make_fake_platform("/nonexistent");
  std::shared_ptr<AppState> state = [this] {
    auto s = std::make_shared<AppState>();
    s->platform = fake.platform;
    s->tray = std::make_shared<TrayState>();
    return s;
  }();
  std::shared_ptr<Dispatcher> d = make_dispatcher(state, 2);

  // Copies the items under the fake's mutex, which guards every FakeState member.
  std::map<std::string, std::string> items() {
    std::lock_guard lock(fake.state->mu);
    return fake.state->tray_items;
  }
};

// Carries all six label fields plus an unknown extra key, which set_tray_labels accepts without
// error.
constexpr const char* kEnglish =
    R"({"labels":{"focusLabel":"Focus","focusRemaining":"Left","startFocus":"Start","notLoggedIn":"Signed out",)"
    R"("showWindow":"Show","quit":"Quit","extra":1}})";

TEST_F(TrayFixture, LabelsAndUserLineReachTheMenu) {
  // Before the menu exists only the stored texts change.
  ASSERT_TRUE(call_sync(*d, "set_tray_labels", kEnglish).ok);
  EXPECT_TRUE(items().empty());
  // From here on, label and user changes are pushed to the shell.
  mark_tray_menu_ready(*state->tray);

  ASSERT_TRUE(call_sync(*d, "set_tray_labels", kEnglish).ok);
  // Four items are written: the focus line comes from the refresh pass rather than from the
  // labels, and with no user the user line shows the signed-out label.
  EXPECT_EQ(items(), (std::map<std::string, std::string>{
                         {"quit", "Quit"}, {"show", "Show"}, {"start_focus", "Start"}, {"user", "Signed out"}}));
  // The command answers JSON null on success.
  EXPECT_EQ(call_sync(*d, "update_tray_user", R"({"name":"Ann"})").json, "null");
  EXPECT_EQ(items()["user"], "Ann");
  // Setting the labels again keeps a known user's name instead of resetting the line to the
  // signed-out text.
  ASSERT_TRUE(call_sync(*d, "set_tray_labels", kEnglish).ok);
  EXPECT_EQ(items()["user"], "Ann");
  // An empty name is shown as empty rather than treated as signed out; only clear_tray_user or a
  // null name brings the signed-out label back.
  ASSERT_TRUE(call_sync(*d, "update_tray_user", R"({"name":""})").ok);
  EXPECT_EQ(items()["user"], "");
  ASSERT_TRUE(call_sync(*d, "clear_tray_user", "{}").ok);
  EXPECT_EQ(items()["user"], "Signed out");
  ASSERT_TRUE(call_sync(*d, "update_tray_user", R"({"name":null})").ok);
  EXPECT_EQ(items()["user"], "Signed out");
}

// Every rejected payload leaves both the shell items and the stored labels as they were.
TEST_F(TrayFixture, BadLabelsChangeNothing) {
  mark_tray_menu_ready(*state->tray);
  struct Case {
    const char* args;
    const char* inner;
  };
  // The cases cover a missing field, a repeated key, a wrong value type, a non-object, an array of
  // the wrong length and an absent labels key. The array error names six elements, one per label
  // field.
  const Case cases[] = {
      {R"({"labels":{"focusLabel":"F","focusRemaining":"L","startFocus":"S","notLoggedIn":"N","showWindow":"W"}})",
       "missing field `quit`"},
      {R"({"labels":{"focusLabel":"F","focusLabel":"G"}})", "duplicate field `focusLabel`"},
      {R"({"labels":{"focusLabel":1}})", "invalid type: integer `1`, expected a string"},
      {R"({"labels":"x"})", "invalid type: string \"x\", expected struct TrayLabels"},
      {R"({"labels":["a","b"]})", "invalid length 2, expected struct TrayLabels with 6 elements"},
      {R"({})", "command set_tray_labels missing required key labels"},
  };
  for (const auto& c : cases) {
    auto a = call_sync(*d, "set_tray_labels", c.args);
    EXPECT_FALSE(a.ok);
    std::string text;
    // The expected answer is the whole error message, with its fixed prefix naming the argument
    // and the command, encoded as a JSON string.
    append_json_string(text, "invalid args `labels` for command `set_tray_labels`: " + std::string(c.inner));
    EXPECT_EQ(a.json, text) << c.args;
  }
  EXPECT_TRUE(items().empty());
  std::shared_lock lock(state->tray->labels_mu);
  // The quit label still holds its default text, so no partial update took place.
  EXPECT_EQ(state->tray->labels.quit, "退出 Dayweaver");
}

// Passes and handlers run on the test thread. The fake runs main-thread work inline, so their
// effects can be checked at once.
TEST_F(TrayFixture, RefreshPassAndHandlers) {
  mark_tray_menu_ready(*state->tray);
  state->clock.utc_now = [] { return SysTime(seconds(1714550400)); };
  std::optional<ActiveFocus> focus;
  // The focus source reads the local optional by reference, so assigning focus later turns the
  // next pass into a session pass.
  TraySources sources{[&] { return focus; }, [] { return std::optional<TodayTotals>(TodayTotals{7500, 3000}); }};

  // With no session the pass sleeps 30 s, takes the title from today's active seconds and the
  // focus line from the focus seconds.
  EXPECT_EQ(tray_refresh_pass(*state, sources), seconds(30));
  EXPECT_EQ(fake.state->tray_title, "2:05");
  EXPECT_EQ(items()["focus"], "专注: 50m");
  focus = ActiveFocus{"2024-05-01T07:49:30Z", 1500};
  // With 870 s left of the session the pass asks for 5 s and the title shows 14m.
  EXPECT_EQ(tray_refresh_pass(*state, sources), seconds(5));
  EXPECT_EQ(fake.state->tray_title, "专注 14m");

  // A right click shows today's totals; only a left click shows the window.
  fake.state->visible = false;
  // A right click replaces the session title with today's totals and leaves the window hidden.
  on_tray_icon_click(*state, sources, false);
  EXPECT_EQ(fake.state->tray_title, "2:05");
  EXPECT_FALSE(fake.state->visible);
  on_tray_icon_click(*state, sources, true);
  EXPECT_TRUE(fake.state->visible);

  // start_focus goes to /focus. The user item goes to /login without a name and to /profile once
  // set_tray_user has stored one. The focus item emits nothing, so three navigations are recorded.
  on_tray_menu_event(*state, "start_focus");
  on_tray_menu_event(*state, "user");
  set_tray_user(*state, "Ann");
  on_tray_menu_event(*state, "user");
  on_tray_menu_event(*state, "focus");
  EXPECT_EQ(fake.state->take_events(), (std::vector<std::pair<std::string, std::string>>{
                                           {"navigate", "\"/focus\""}, {"navigate", "\"/login\""},
                                           {"navigate", "\"/profile\""}}));
  EXPECT_FALSE(fake.state->exit_code.has_value());
  // The exit code stays empty until quit asks the shell to exit with code 0.
  on_tray_menu_event(*state, "quit");
  EXPECT_EQ(fake.state->exit_code, 0);
}

}  // namespace
}  // namespace dw
