/*
 * Runs the focus commands' bodies straight from a CommandRegistry filled by
 * register_focus_commands, with no dispatcher or pool. They work over the tracker fixture's
 * database, tracker and platform. The clock reads the fixture's now and mono through lambdas, so
 * advance() moves the time every later command sees. call returns the raw Result; ok also expects
 * success and yields an empty Json on failure.
 */
#include <gtest/gtest.h>

#include "commands/command.h"
#include "tracker/tracker_test_fixture.h"

namespace dw {
namespace {

using namespace std::chrono_literals;

class FocusCommands : public testing::TrackerFixture {
 protected:
  void SetUp() override {
    TrackerFixture::SetUp();
    register_focus_commands(reg);
    state.db = db;
    state.tracker = tracker;
    state.platform = platform;
    state.clock = Clock{[this] { return now; }, [this] { return mono; }};
  }
  Result<Json> call(std::string_view name, const std::string& args = "{}") {
    CommandContext ctx{state, name};
    return (*reg.find(name))(ctx, *parse_json(args));
  }
  Json ok(std::string_view name, const std::string& args = "{}") {
    auto r = call(name, args);
    EXPECT_TRUE(r.ok()) << name << ": " << r.error();
    return r.ok() ? *r : Json();
  }
  CommandRegistry reg;
  AppState state;
};

// Starting a session clears the tracker's focus streak and break. A second start closes the first
// as cancelled, ended at the second's start, leaving one active. History lists the newer session
// first. Its target of 0 gives rate 0.0, while the first ran 600 of its 1500 target seconds: 600 /
// 1500 = 0.4.
TEST_F(FocusCommands, SessionsLifecycle) {
  tracker->state.focus_streak_ms = 99000;
  tracker->state.grant_break(100);
  Json first = ok("start_focus_session", R"({"targetSec":1500,"goalId":"g1"})");
  EXPECT_EQ(first["endedAt"], nullptr);
  EXPECT_EQ(first["goalId"], "g1");
  EXPECT_EQ(tracker->state.focus_streak_ms, 0u);
  EXPECT_FALSE(tracker->state.break_until);
  advance(600s);
  Json second = ok("start_focus_session", R"({"targetSec":60})");
  // A stored session without a target (as an import can bring one).
  exec("UPDATE focus_sessions SET target_sec = 0 WHERE id = '" + second["id"].get<std::string>() + "'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM focus_sessions WHERE status = 'active'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM focus_sessions WHERE status = 'cancelled' AND ended_at = '" +
                  second["startedAt"].get<std::string>() + "'"),
            1);
  EXPECT_EQ(ok("get_active_focus_session")["id"], second["id"]);
  advance(100s);
  ok("end_focus_session", R"({"status":"cancelled"})");
  EXPECT_EQ(ok("get_active_focus_session"), nullptr);
  auto history = ok("get_focus_history", R"({"limit":10})");
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(to_compact(history[0]["focusRate"]), "0.0");  // target 0
  EXPECT_EQ(history[0]["status"], "cancelled");
  EXPECT_EQ(history[1]["actualSec"], 600);
  EXPECT_EQ(to_compact(history[1]["focusRate"]), "0.4");
  EXPECT_EQ(ok("get_focus_history", R"({"limit":1})").size(), 1u);
  EXPECT_EQ(ok("get_focus_history", R"({"limit":1000})").size(), 2u);
  // The interruption's fourth column is NULL, and the report then shows the app id as the display
  // name.
  exec("INSERT INTO focus_interruptions VALUES ('i1', '" + first["id"].get<std::string>() +
       "', 'game', NULL, '2024-03-05T10:01:00+00:00')");
  auto report = ok("get_focus_session_report", R"({"sessionId":")" + first["id"].get<std::string>() + R"("})");
  EXPECT_EQ(to_compact(report["interruptions"]),
            R"([{"appId":"game","appDisplayName":"game","interruptedAt":"2024-03-05T10:01:00+00:00"}])");
  EXPECT_EQ(ok("get_focus_session_report", R"({"sessionId":"none"})"), nullptr);
  // What the column cannot hold is refused.
  auto big = call("start_focus_session", R"({"targetSec":18446744073709551615})");
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().rfind("invalid args `targetSec` for command `start_focus_session`", 0), 0u);
}

// Two spellings of one blocked domain keep only the first, YouTube.com. The same domain as a
// whitelist entry is kept apart, and get_focus_rules returns the non-whitelist list first. A blank
// pattern passes the one-character length check yet is refused by the store, so its error carries
// the body's prefix.
TEST_F(FocusCommands, FocusRules) {
  exec("DELETE FROM rules");
  exec("INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled) VALUES "
       "('classify', 'process', 'code', 'cat_dev', 0.5, 1)");
  ok("add_focus_rule", R"({"pattern":"YouTube.com","matchType":"domain","isWhitelist":false})");
  ok("add_focus_rule", R"({"pattern":"youtube.com","matchType":"domain","isWhitelist":false})");  // duplicate
  ok("add_focus_rule", R"({"pattern":"youtube.com","matchType":"domain","isWhitelist":true})");
  auto blank = call("add_focus_rule", R"({"pattern":"  ","matchType":"process","isWhitelist":false})");
  ASSERT_FALSE(blank.ok());
  EXPECT_EQ(blank.error().rfind("添加专注规则失败: ", 0), 0u);
  auto rules = ok("get_focus_rules");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].size(), 1u);
  EXPECT_EQ(rules[1].size(), 1u);
  EXPECT_EQ(rules[0][0]["pattern"], "YouTube.com");
  // Only focus rules can be removed this way.
  ok("remove_focus_rule", R"({"ruleId":"classify"})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules WHERE rule_id = 'classify'"), 1);
  ok("remove_focus_rule", R"({"ruleId":")" + rules[0][0]["ruleId"].get<std::string>() + R"("})");
  EXPECT_EQ(ok("get_focus_rules")[0].size(), 0u);
}

// A break is capped at 1800 seconds, even for the largest 64-bit request. A new grant replaces the
// remaining break rather than adding to it, and 0 puts break_until at the current instant.
// Negative and fractional seconds are refused.
TEST_F(FocusCommands, BreaksAndMilestones) {
  ok("focus_grant_break", R"({"seconds":5000})");
  EXPECT_EQ(*tracker->state.break_until - mono, std::chrono::seconds(1800));
  ok("focus_grant_break", R"({"seconds":300})");
  EXPECT_EQ(*tracker->state.break_until - mono, std::chrono::seconds(300));
  // The largest count the type holds is still a 30-minute break; 0 ends the
  // break at the next sample and forgets the last interruption all the same.
  ok("focus_grant_break", R"({"seconds":18446744073709551615})");
  EXPECT_EQ(*tracker->state.break_until - mono, std::chrono::seconds(1800));
  tracker->state.last_interruption = LastInterruption{"slack", "", mono};
  ok("focus_grant_break", R"({"seconds":0})");
  EXPECT_EQ(*tracker->state.break_until, mono);
  EXPECT_FALSE(tracker->state.last_interruption);
  EXPECT_FALSE(call("focus_grant_break", R"({"seconds":-1})").ok());
  EXPECT_FALSE(call("focus_grant_break", R"({"seconds":1.5})").ok());

  // The row with 2 in its fourth column is left out too. The rest come oldest first: a at 08:00
  // before b at 09:15. Marking an empty list succeeds, and an unknown id such as ghost is ignored.
  exec("INSERT INTO milestone_events VALUES ('b', 'focus_60min', '2026-03-01T09:15:02.500+00:00', 0, 'x'), "
       "('a', 'focus_25min', '2026-03-01T08:00:00+00:00', 0, 'x'), ('bad', 'focus_25min', X'FF', 0, 'x'), "
       "('seen', 'focus_25min', '2026-03-01T07:00:00+00:00', 2, 'x')");
  auto pending = ok("get_pending_milestones");
  ASSERT_EQ(pending.size(), 2u);  // the unreadable row is left out
  EXPECT_EQ(pending[0]["id"], "a");
  EXPECT_EQ(pending[1]["triggeredAt"], "2026-03-01T09:15:02.500+00:00");
  ok("mark_milestones_seen", R"({"ids":[]})");
  ok("mark_milestones_seen", R"({"ids":["a","b","ghost"]})");
  EXPECT_EQ(ok("get_pending_milestones").size(), 0u);
}

}  // namespace
}  // namespace dw
