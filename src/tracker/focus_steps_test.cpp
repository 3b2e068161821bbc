#include <gtest/gtest.h>

#include "database/focus.h"
#include "tracker/tracker_test_fixture.h"

namespace dw {
namespace {

using namespace std::chrono_literals;
using testing::TrackerFixture;

class FocusSteps : public TrackerFixture {
 protected:
  void SetUp() override {
    TrackerFixture::SetUp();
    tracker->state.start();
  }
  void start_session(std::int64_t target = 3600) {
    ASSERT_TRUE(start_focus_session(*db, target, std::nullopt, now).ok());
    tracker->state.reset_focus_state();
  }
  void block(const char* pattern, const char* type = "process") {
    ASSERT_TRUE(add_focus_rule(*db, pattern, type, false).ok());
  }
  std::int64_t interruptions() { return count("SELECT COUNT(*) FROM focus_interruptions"); }
  std::int64_t milestones(const char* type) {
    return count(std::string("SELECT COUNT(*) FROM milestone_events WHERE milestone_type = '") + type + "'");
  }
};

TEST_F(FocusSteps, MilestonesAtAnySpacingAndTheirCooldown) {
  show("/usr/bin/code");
  tick();
  for (int i = 0; i < 25; ++i) tick_after(61s);  // 1525 s
  EXPECT_EQ(milestones("focus_25min"), 1);
  EXPECT_EQ(tracker->state.focus_streak_secs(), 1525u);
  // An idle tick restarts the streak; crossing again inside the cooldown records nothing.
  idle_secs = 500;
  tick_after(2s);
  EXPECT_EQ(tracker->state.focus_streak_ms, 0u);
  idle_secs = 0;
  for (int i = 0; i < 26; ++i) tick_after(59s);
  EXPECT_EQ(milestones("focus_25min"), 1);
  // Past the cooldown it is recorded again.
  idle_secs = 500;
  tick_after(2s);
  idle_secs = 0;
  for (int i = 0; i < 26; ++i) tick_after(59s);
  EXPECT_EQ(milestones("focus_25min"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM milestone_events WHERE seen = 0"), 2);
}

TEST_F(FocusSteps, StreakKeepsMilliseconds) {
  show("/usr/bin/code");
  tick();
  for (int i = 0; i < 4; ++i) tick_after(1500ms);
  EXPECT_EQ(tracker->state.focus_streak_ms, 6000u);
}

TEST_F(FocusSteps, BreakPausesStreakAndInterception) {
  block("game");
  start_session();
  show("/usr/bin/game");
  tracker->state.grant_break(300);
  tick();
  tick_after(100s);
  EXPECT_EQ(tracker->state.focus_streak_ms, 0u);
  EXPECT_EQ(interruptions(), 0);
  EXPECT_TRUE(calls.empty());
  tick_after(201s);  // the break is over
  EXPECT_FALSE(tracker->state.break_until);
  EXPECT_EQ(interruptions(), 1);
}

TEST_F(FocusSteps, StrictnessTable) {
  struct Case {
    FocusStrictness strictness;
    std::vector<std::string> every_tick;  // the response, repeated while the app stays in front
    bool minimizes;
  };
  const std::string name = "\"game\"";
  const Case cases[] = {
      {FocusStrictness::notify, {}, false},
      {FocusStrictness::steal_focus, {"show"}, false},
      {FocusStrictness::overlay, {"show", "distraction_intercept " + name}, false},
      {FocusStrictness::minimize_other, {"show"}, true},
  };
  block("game");
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.strictness));
    exec("DELETE FROM focus_interruptions");
    start_session();
    tracker->state.focus_strictness = c.strictness;
    calls.clear();
    minimized.clear();
    show("/usr/bin/game", "Game", 77);
    // First tick: response, record, event and reminder.
    tick_after(2s);
    std::vector<std::string> want = c.every_tick;
    want.push_back("distraction_detected " + name);
    want.push_back("notify Focus reminder · 专注提醒");
    EXPECT_EQ(calls, want);
    EXPECT_EQ(interruptions(), 1);
    // Next tick: the response only.
    calls.clear();
    tick_after(2s);
    EXPECT_EQ(calls, c.every_tick);
    EXPECT_EQ(interruptions(), 1);
    // 61 s later: recorded again.
    calls.clear();
    tick_after(61s);
    EXPECT_EQ(interruptions(), 2);
    EXPECT_EQ(minimized.size(), c.minimizes ? 3u : 0u);
    if (c.minimizes) {
      EXPECT_EQ(minimized[0], 77u);  // the sampled window
    }
  }
}

TEST_F(FocusSteps, WhatIsNeverIntercepted) {
  block("game");
  block("x.com", "domain");
  ASSERT_TRUE(add_focus_rule(*db, "allowed-game", "process", true).ok());
  start_session();
  struct Case {
    const char* name;
    const char* exe;
    const char* url;
    std::uint64_t idle;
    std::uint32_t pid;
    bool intercepted;
  };
  const Case cases[] = {
      {"blocked", "/usr/bin/game", nullptr, 0, 4242, true},
      {"whitelist_wins", "/usr/bin/allowed-game", nullptr, 0, 4242, false},
      {"idle", "/usr/bin/game", nullptr, 600, 4242, false},
      {"own_window", "/usr/bin/game", nullptr, 0, 1, false},
      {"domain_below", "/usr/bin/chromium", "https://a.x.com/", 0, 4242, true},
      {"domain_equal", "/usr/bin/chromium", "https://x.com/", 0, 4242, true},
      {"other_domain", "/usr/bin/chromium", "https://netflix.com/", 0, 4242, false},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM focus_interruptions");
    tracker->state.last_interruption.reset();
    address = c.url ? std::optional<std::string>(c.url) : std::nullopt;
    idle_secs = c.idle;
    show(c.exe, c.name, 0, c.pid);
    tick_after(2s);
    EXPECT_EQ(interruptions(), c.intercepted ? 1 : 0) << c.name;
  }
}

TEST_F(FocusSteps, SessionPastItsPlannedEndNoLongerIntercepts) {
  block("game");
  start_session(60);
  show("/usr/bin/game");
  tick_after(61s);
  EXPECT_EQ(interruptions(), 0);
}

TEST_F(FocusSteps, NoSessionNothingIntercepted) {
  block("game");
  tracker->state.last_interruption = LastInterruption{"game", "", mono};
  show("/usr/bin/game");
  tick();
  EXPECT_EQ(interruptions(), 0);
  EXPECT_TRUE(tracker->state.last_interruption);
}

}  // namespace
}  // namespace dw
