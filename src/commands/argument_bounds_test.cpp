// Integer arguments whose type holds far more than a user could mean: each
// command refuses a value outside its span in the argument refusal form and
// changes nothing.
#include <gtest/gtest.h>

#include "commands/command.h"
#include "database/gamification_test_util.h"

namespace dw {
namespace {

using namespace dw::testing;

// Each test gets a fresh test database, with the time zone held at UTC for the fixture's life and
// the clock fixed at one instant. Only the focus, gamification and report commands are registered.
class ArgumentBounds : public ::testing::Test {
 protected:
  ZoneGuard zone{"UTC"};
  AppState state;
  CommandRegistry reg;
  void SetUp() override {
    state.db = open_test_db();
    state.clock.utc_now = [] { return at("2024-05-07T12:00:00Z"); };
    register_focus_commands(reg);
    register_gamification_commands(reg);
    register_report_commands(reg);
  }
  // Runs a registered command as the front end would. An unknown name gives an error result, and
  // args that fail to parse as JSON are reported as a test failure.
  Result<Json> call(std::string_view name, const std::string& args) {
    const CommandFn* fn = reg.find(name);
    if (!fn) return err("no command");
    CommandContext ctx{state, name};
    auto parsed = parse_json(args);
    EXPECT_TRUE(parsed.ok()) << args;
    return (*fn)(ctx, *parsed);
  }
  // Gives three row counts, for focus sessions, point logs and user_level, joined by spaces. One
  // comparison then shows that none of those tables was written.
  std::string counts() {
    return query_text(*state.db,
                      "SELECT (SELECT COUNT(*) FROM focus_sessions) || ' ' || (SELECT COUNT(*) FROM point_logs) || ' ' "
                      "|| (SELECT COUNT(*) FROM user_level)");
  }
};

// Each case lies just past its span or at the far end of a 64-bit or wider-than-32-bit integer.
// Every case must fail with its exact message and leave every table unchanged.
TEST_F(ArgumentBounds, ValuesOutsideTheirSpanAreRefusedAndChangeNothing) {
  struct Case {
    const char* command;
    const char* args;
    const char* key;  // nullptr: the command's own error text in `expected`
    const char* value;
    const char* expected;
  };
  // get_monthly_report refuses with its own text rather than the argument refusal form, so its
  // cases leave key and value null.
  constexpr const char* no_month = "获取月报告失败: Invalid parameter name: 无效的年月";
  constexpr const char* focus = "a focus length from 0 to 86400 seconds";
  constexpr const char* points = "points from -7500 to 7500";
  const Case cases[] = {
      {"get_monthly_report", R"({"year":2024,"month":0})", nullptr, nullptr, no_month},
      {"get_monthly_report", R"({"year":2024,"month":13})", nullptr, nullptr, no_month},
      {"get_monthly_report", R"({"year":-1,"month":1})", nullptr, nullptr, no_month},
      {"get_monthly_report", R"({"year":10000,"month":1})", nullptr, nullptr, no_month},
      {"start_focus_session", R"({"targetSec":86401})", "targetSec", "86401", focus},
      {"start_focus_session", R"({"targetSec":4294967296})", "targetSec", "4294967296", focus},
      {"start_focus_session", R"({"targetSec":18446744073709551615})", "targetSec", "18446744073709551615", focus},
      {"add_points", R"({"source":"share","points":7501,"description":"d"})", "points", "7501", points},
      {"add_points", R"({"source":"share","points":-7501,"description":"d"})", "points", "-7501", points},
      {"add_points", R"({"source":"share","points":9223372036854775807,"description":"d"})", "points",
       "9223372036854775807", points},
      {"add_points", R"({"source":"share","points":-9223372036854775808,"description":"d"})", "points",
       "-9223372036854775808", points},
  };
  for (const auto& c : cases) {
    auto r = call(c.command, c.args);
    ASSERT_FALSE(r.ok()) << c.command << " " << c.args;
    if (!c.key) {
      EXPECT_EQ(r.error(), c.expected) << c.args;
      continue;
    }
    // The refusal form joins the key, the command, the integer exactly as written in the JSON, and
    // the span text.
    EXPECT_EQ(r.error(), std::string("invalid args `") + c.key + "` for command `" + c.command +
                             "`: invalid value: integer `" + c.value + "`, expected " + c.expected);
  }
  // This runs once after all cases, so a row written by any one of them fails it.
  EXPECT_EQ(counts(), "0 0 0");
  // The type still names a value that is no integer at all.
  EXPECT_EQ(call("get_month_check_ins", R"({"year":2024,"month":2.5})").error(),
            "invalid args `month` for command `get_month_check_ins`: invalid type: floating point `2.5`, expected u32");
}

// The edges of each span succeed. Months and years with no calendar day answer an empty list
// instead of a refusal.
TEST_F(ArgumentBounds, TheEdgesOfEachSpanAreAccepted) {
  // A calendar month outside 1 to 12, or any year, holds no day: an empty list.
  exec_ok(*state.db, "INSERT INTO check_ins (date, active_sec, efficiency, created_at) VALUES ('2024-12-05', 1, 1, 'x')");
  // One stored row in month 12 of 2024 makes that month the only one with something to return.
  exec_ok(*state.db, "INSERT INTO shield_usage (date, used_at) VALUES ('2024-12-05', 'x')");
  // Months 0, 13 and the u32 maximum pass the argument check, as do a negative year and the i32
  // maximum year. Each of them answers an empty array.
  for (const char* args : {R"({"year":1970,"month":1})", R"({"year":9999,"month":12})", R"({"year":2024,"month":0})",
                           R"({"year":2024,"month":13})", R"({"year":2024,"month":4294967295})",
                           R"({"year":-1,"month":5})", R"({"year":2147483647,"month":12})"}) {
    for (const char* command : {"get_month_check_ins", "get_shield_usage"}) {
      auto r = call(command, args);
      ASSERT_TRUE(r.ok()) << command << " " << args << ": " << r.error();
      EXPECT_EQ(*r, Json::array()) << command << " " << args;
    }
  }
  // The month holding the inserted rows returns exactly one entry for each command. So the empty
  // answers above are not caused by empty tables.
  EXPECT_EQ(call("get_month_check_ins", R"({"year":2024,"month":12})")->size(), 1u);
  EXPECT_EQ(call("get_shield_usage", R"({"year":2024,"month":12})")->size(), 1u);
  EXPECT_TRUE(call("get_monthly_report", R"({"year":1970,"month":1})").ok());
  EXPECT_TRUE(call("get_monthly_report", R"({"year":9999,"month":11})").ok());
  // Adding the top of the span succeeds with pointsToNext 0. Subtracting the same amount brings
  // totalPoints back to 0 with pointsToNext 100.
  auto level = call("add_points", R"({"source":"share","points":7500,"description":"d"})");
  ASSERT_TRUE(level.ok()) << level.error();
  EXPECT_EQ((*level)["pointsToNext"], 0);
  level = call("add_points", R"({"source":"share","points":-7500,"description":"d"})");
  ASSERT_TRUE(level.ok()) << level.error();
  EXPECT_EQ((*level)["totalPoints"], 0);
  EXPECT_EQ((*level)["pointsToNext"], 100);
  // A session without a target is stored as asked.
  for (const char* args : {R"({"targetSec":0})", R"({"targetSec":86400})"}) {
    auto s = call("start_focus_session", args);
    ASSERT_TRUE(s.ok()) << s.error();
  }
  // Both edges of targetSec are stored unchanged, in insert order.
  EXPECT_EQ(query_text(*state.db, "SELECT group_concat(target_sec, ' ') FROM focus_sessions ORDER BY rowid"), "0 86400");
  // The expected counts are two sessions, one point log for each add_points call, and a single
  // user_level row.
  EXPECT_EQ(counts(), "2 2 1");
}

}  // namespace
}  // namespace dw
