/*
 * Tests the goal and gamification commands by calling them through a registry, the way the
 * dispatcher would, against a fresh test database. Each test builds its JSON arguments as text,
 * and `call` runs the command by name. It then compares the answer's compact JSON, or its error
 * text, character for character. The clock is pinned to 2024-05-07T12:00:00Z and the zone to UTC,
 * so "today", `updatedAt` and `completedAt` are fixed. Some tests also read tables directly to
 * show what a command wrote, or what a refusal left unwritten.
 */
#include <gtest/gtest.h>

#include "commands/command.h"
#include "database/gamification_test_util.h"

namespace dw {
namespace {

using namespace dw::testing;

class GamificationCommandsTest : public ::testing::Test {
 protected:
  // Declared before `state`, so the zone is set before anything else is built and is restored only
  // after the database is gone.
  ZoneGuard zone{"UTC"};
  AppState state;
  CommandRegistry reg;
  void SetUp() override {
    state.db = open_test_db();
    // Every timestamp a command stamps from the clock comes out as this instant.
    state.clock.utc_now = [] { return at("2024-05-07T12:00:00Z"); };
    // Goal commands are registered too, because the stats answer lists today's goals.
    register_goal_commands(reg);
    register_gamification_commands(reg);
  }
  // The compact JSON of the answer, or "error: " and the text.
  std::string call(std::string_view name, const std::string& args = "{}") {
    // A name missing from the registry fails the test and yields an empty string, which no
    // expected answer matches.
    const CommandFn* fn = reg.find(name);
    EXPECT_NE(fn, nullptr) << name;
    if (!fn) return "";
    CommandContext ctx{state, name};
    auto parsed = parse_json(args);
    EXPECT_TRUE(parsed.ok()) << args;
    auto r = (*fn)(ctx, *parsed);
    // Failures keep the command's own message behind a fixed "error: " prefix, so tests can match
    // the whole text.
    return r.ok() ? to_compact(*r) : "error: " + r.error();
  }
};

// A goal is created, read back with progress, refused for an unknown type, and deleted, leaving an
// empty list.
TEST_F(GamificationCommandsTest, GoalRoundTripWithProgress) {
  // A limit is met while the day stays at or below it: at no activity at all.
  EXPECT_EQ(call("create_goal", R"({"goal":{"goalId":"g","goalType":"daily_active","name":"n","targetValue":60,)"
                                R"("targetUnit":"seconds","isLimit":true,"enabled":true,)"
                                R"("createdAt":"2024-05-01T08:00:00.123+02:00","updatedAt":"2024-05-01T08:00:00Z"}})"),
            "null");
  // The +02:00 `createdAt` comes back normalized to UTC with its milliseconds kept:
  // 08:00:00.123+02:00 becomes 06:00:00.123Z. The progress id is the goal id, "_" and the date.
  // `completedAt` is the pinned clock.
  EXPECT_EQ(call("get_goals_with_progress", R"({"date":"2024-05-07"})"),
            R"([{"goalId":"g","goalType":"daily_active","name":"n","targetValue":60,"targetUnit":"seconds",)"
            R"("categoryId":null,"isLimit":true,"enabled":true,"createdAt":"2024-05-01T06:00:00.123Z",)"
            R"("updatedAt":"2024-05-01T08:00:00Z","progress":{"id":"g_2024-05-07","goalId":"g","date":"2024-05-07",)"
            R"("currentValue":0,"targetValue":60,"completed":true,"completedAt":"2024-05-07T12:00:00Z"}}])");
  // An unknown `goalType` is refused while the argument is read, and the message lists every
  // accepted variant.
  EXPECT_EQ(call("create_goal", R"({"goal":{"goalId":"h","goalType":"weekly"}})"),
            "error: invalid args `goal` for command `create_goal`: unknown variant `weekly`, expected one of "
            "`daily_focus`, `daily_active`, `category_limit`, `category_target`, `efficiency`");
  EXPECT_EQ(call("delete_goal", R"({"goalId":"g"})"), "null");
  EXPECT_EQ(call("get_all_goals"), "[]");
}

// Malformed dates are refused before any progress row is written, and a loosely spelled date is
// stored under its padded form.
TEST_F(GamificationCommandsTest, GoalProgressOnlyForARealDate) {
  EXPECT_EQ(call("create_goal", R"({"goal":{"goalId":"g","goalType":"category_limit","name":"n","targetValue":600,)"
                                R"("targetUnit":"seconds","isLimit":true,"enabled":true,)"
                                R"("createdAt":"2024-05-01T08:00:00Z","updatedAt":"2024-05-01T08:00:00Z"}})"),
            "null");
  struct Case {
    std::string date;
    std::string error;
  };
  // Each refusal carries the date parser's own reason: empty input, letters, an impossible day
  // (February 30), a time part, and a long tail after a valid date.
  const Case refused[] = {
      {"", "日期格式错误: premature end of input"},
      {"garbage", "日期格式错误: input contains invalid characters"},
      {"2024-02-30", "日期格式错误: input is out of range"},
      {"2024-05-07T00:00", "日期格式错误: trailing input"},
      {"2024-05-07" + std::string(200, 'x'), "日期格式错误: trailing input"},
  };
  for (const auto& c : refused)
    EXPECT_EQ(call("get_goals_with_progress", Json{{"date", c.date}}.dump()), "error: " + c.error) << c.error;
  // Not one of the refused calls left a progress row behind.
  EXPECT_EQ(query_text(*state.db, "SELECT COUNT(*) FROM goal_progress"), "0");

  // A date in another spelling is measured and kept under its one spelling.
  // The limit goal has no category: it measures 0 and is never met.
  const std::string answer = call("get_goals_with_progress", R"({"date":"2024-5-7"})");
  EXPECT_NE(answer.find(R"("progress":{"id":"g_2024-05-07","goalId":"g","date":"2024-05-07","currentValue":0,)"
                        R"("targetValue":600,"completed":false,"completedAt":null})"),
            std::string::npos)
      << answer;
  // The row stores `completed` as 0 for the unmet goal.
  EXPECT_EQ(query_text(*state.db, "SELECT id || ' ' || date || ' ' || completed FROM goal_progress"),
            "g_2024-05-07 2024-05-07 0");
}

// Arguments are checked in declaration order: a bad `source` is reported even though `points` is
// also bad. Neither refusal writes a log row.
TEST_F(GamificationCommandsTest, ArgumentsAreReadInOrderAndRefusedBeforeAnyWrite) {
  EXPECT_EQ(call("add_points", R"({"source":"gift","points":1.5})"),
            "error: invalid args `source` for command `add_points`: unknown variant `gift`, expected one of "
            "`check_in`, `goal_complete`, `achievement`, `streak_bonus`, `share`");
  EXPECT_EQ(call("add_points", R"({"source":"share","points":1.5})"),
            "error: invalid args `points` for command `add_points`: invalid type: floating point `1.5`, expected i64");
  EXPECT_EQ(query_text(*state.db, "SELECT COUNT(*) FROM point_logs"), "0");
  // 150 points land on level 2, with 150 more needed for the next level.
  EXPECT_EQ(call("add_points", R"({"source":"share","points":150,"description":"d"})"),
            R"({"totalPoints":150,"currentLevel":2,"pointsToNext":150,"updatedAt":"2024-05-07T12:00:00Z"})");
  // A negative limit is refused by the argument's unsigned type, not by the body.
  EXPECT_EQ(call("get_recent_point_logs", R"({"limit":-1})"),
            "error: invalid args `limit` for command `get_recent_point_logs`: invalid value: integer `-1`, expected usize");
}

// Answers of the streak, shield, check-in and level commands on an otherwise empty database.
TEST_F(GamificationCommandsTest, StreakAndShieldAnswers) {
  EXPECT_EQ(call("check_streak_break"), R"("active")");
  EXPECT_EQ(call("get_current_streak"), "null");
  // The streak is given as a positional array and read back as a named object with the same six
  // values in order.
  EXPECT_EQ(call("save_streak", R"({"streak":["s","2024-05-01",null,3,true,[7]]})"), "null");
  EXPECT_EQ(call("get_current_streak"),
            R"({"streakId":"s","startDate":"2024-05-01","endDate":null,"length":3,"isCurrent":true,"rewardsClaimed":[7]})");
  EXPECT_EQ(call("get_shield_usage", R"({"year":2024,"month":5})"), "[]");
  EXPECT_EQ(call("get_check_in", R"({"date":"2024-05-07"})"), "null");
  EXPECT_TRUE(call("get_level_infos").starts_with(R"([{"level":1,"name":"新手","minPoints":0,"privileges":[]},{"level":2)"));
}

// On a fresh database the stats answer reports level 1 with zero points, no streak, and a first
// milestone at 7 days.
TEST_F(GamificationCommandsTest, StatisticsOnAFreshDatabase) {
  EXPECT_EQ(call("get_gamification_stats"),
            R"({"level":{"totalPoints":0,"currentLevel":1,"pointsToNext":100,"updatedAt":"2024-05-07T12:00:00Z"},)"
            R"("checkInStats":{"currentStreak":0,"longestStreak":0,"totalCheckIns":0,"todayCheckedIn":false,)"
            R"("recentCheckIns":[],"protectionShields":0,"nextMilestone":{"days":7,"reward":50,"daysRemaining":7}},)"
            R"("recentAchievements":[],"goalsToday":[]})");
  // Reading the stats creates the single level row.
  EXPECT_EQ(query_text(*state.db, "SELECT COUNT(*) FROM user_level"), "1");
  EXPECT_EQ(query_text(*state.db, "SELECT COUNT(*) FROM achievements"), "99");
}

// Five achievements are unlocked out of catalogue order. The recent list holds three of them, in
// catalogue order rather than unlock order.
TEST_F(GamificationCommandsTest, RecentAchievementsAreTheFirstUnlockedInCatalogueOrder) {
  for (const char* id : {"ach_focus_2000h", "ach_first_day", "ach_daily_10min", "ach_hunter_10", "ach_focus_1h"})
    EXPECT_EQ(call("unlock_achievement", std::string(R"({"achievementId":")") + id + "\"}"), "null");
  auto stats = parse_json(call("get_gamification_stats"));
  ASSERT_TRUE(stats.ok());
  std::vector<std::string> ids;
  for (const auto& a : (*stats)["recentAchievements"]) ids.push_back(a["achievementId"].get<std::string>());
  EXPECT_EQ(ids, (std::vector<std::string>{"ach_daily_10min", "ach_first_day", "ach_focus_1h"}));
  // The first notify call reports the unlocked achievements, starting with the first in catalogue
  // order. The second reports none, so each one is reported only once.
  EXPECT_EQ(call("check_and_notify_achievements").substr(0, 35), R"([{"achievementId":"ach_daily_10min")");
  EXPECT_EQ(call("check_and_notify_achievements"), "[]");
  EXPECT_EQ(call("get_usage_days"), "0");
}

}  // namespace
}  // namespace dw
