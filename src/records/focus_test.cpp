/*
 * Tests the goal and goal-progress readers and writers, and the focus rule writer. Read cases run
 * from a table of JSON text and expected error messages, where a null message means the read must
 * succeed. Writer tests compare compact output strings, which pins the key order, and then read
 * the output back to check the round trip.
 */
#include "records/focus.h"

#include <gtest/gtest.h>

namespace dw {
namespace {

using namespace std::chrono;
using namespace date::literals;

// 2024-05-01 12:00 UTC is the instant every successful read must land on, whatever offset the text
// is written with.
const Timestamp kNoon = Timestamp{date::sys_days{2024_y / 5 / 1}} + hours{12};

Json parse(const std::string& text) {
  auto r = parse_json(text);
  EXPECT_TRUE(r.ok()) << text;
  // On a parse failure the test is marked failed but carries on with an empty Json.
  return r.ok() ? *r : Json();
}

TEST(GoalRecord, ReaderCases) {
  const std::string head = R"("goalId":"g1","goalType":"daily_focus","name":"Focus","targetValue":7200,"targetUnit":"seconds",)";
  // createdAt is 20:00 at a +08:00 offset, so it reads as kNoon only if the offset is applied.
  const std::string tail = R"("isLimit":false,"enabled":true,"createdAt":"2024-05-01T20:00:00+08:00","updatedAt":"2024-05-01T12:00:00Z")";
  struct Case {
    std::string json;
    const char* message;
  } cases[] = {
      {"{" + head + tail + "}", nullptr},
      {"{" + head + R"("categoryId":null,)" + tail + "}", nullptr},
      {"{" + head + R"("categoryId":"cat_dev",)" + tail + "}", nullptr},
      {"{" + head + R"("isLimit":false,"enabled":true,"createdAt":"yesterday","updatedAt":"2024-05-01T12:00:00Z"})",
       "input contains invalid characters"},
      {"{" + head + R"("isLimit":false,"enabled":true,"createdAt":1714564800,"updatedAt":"2024-05-01T12:00:00Z"})",
       "invalid type: integer `1714564800`, expected an RFC 3339 formatted date and time string"},
      {R"({"goalId":"g1","goalType":"weekly"})",
       "unknown variant `weekly`, expected one of `daily_focus`, `daily_active`, `category_limit`, `category_target`, "
       "`efficiency`"},
      {R"({"goalId":"g1","goalType":"efficiency","name":"n","targetValue":80.5})",
       "invalid type: floating point `80.5`, expected i64"},
      {R"({"goalId":"g1","goalType":"efficiency","name":"n","targetValue":null})", "invalid type: null, expected i64"},
      {"{" + head + R"("isLimit":false,"enabled":true,"createdAt":"2024-05-01T12:00:00Z"})", "missing field `updatedAt`"},
      {R"(["g1","daily_focus","n",1,"s",null,false,true,"2024-05-01T12:00:00Z"])",
       "invalid length 9, expected struct Goal with 10 elements"},
  };
  for (const auto& c : cases) {
    auto r = read_goal(parse(c.json));
    if (c.message) {
      ASSERT_FALSE(r.ok()) << c.json;
      EXPECT_EQ(r.error(), c.message) << c.json;
    } else {
      ASSERT_TRUE(r.ok()) << c.json << ": " << r.error();
      EXPECT_EQ(r->created_at, kNoon);
    }
  }
}

TEST(GoalRecord, WriterAndProgress) {
  Goal g{"g1", GoalType::category_limit, "Less games", 3600, "seconds", "cat_game", true, true, kNoon, kNoon};
  const std::string goal_keys =
      R"("goalId":"g1","goalType":"category_limit","name":"Less games","targetValue":3600,"targetUnit":"seconds",)"
      R"("categoryId":"cat_game","isLimit":true,"enabled":true,"createdAt":"2024-05-01T12:00:00Z","updatedAt":"2024-05-01T12:00:00Z")";
  EXPECT_EQ(to_compact(to_json(g)), "{" + goal_keys + "}");
  EXPECT_EQ(*read_goal(to_json(g)), g);

  // An absent progress still writes the progress key, as null.
  EXPECT_EQ(to_compact(to_json(GoalWithProgress{g, std::nullopt})), "{" + goal_keys + R"(,"progress":null})");
  GoalProgress p{"g1_2024-05-01", "g1", "2024-05-01", 1800, 3600, false, std::nullopt};
  EXPECT_EQ(to_compact(to_json(GoalWithProgress{g, p})),
            "{" + goal_keys +
                R"(,"progress":{"id":"g1_2024-05-01","goalId":"g1","date":"2024-05-01","currentValue":1800,)"
                R"("targetValue":3600,"completed":false,"completedAt":null}})");
  // Clearing the id drops the id key from the output. completedAt now carries milliseconds and is
  // written with a .005 fraction.
  p.id.reset();
  p.completed = true;
  p.completed_at = kNoon + milliseconds{5};
  EXPECT_EQ(to_compact(to_json(p)),
            R"({"goalId":"g1","date":"2024-05-01","currentValue":1800,"targetValue":3600,"completed":true,)"
            R"("completedAt":"2024-05-01T12:00:00.005Z"})");
  EXPECT_EQ(*read_goal_progress(to_json(p)), p);
  // Six elements fail against seven rows even though the last one, completedAt, is optional.
  EXPECT_EQ(read_goal_progress(parse(R"([null,"g1","2024-05-01",1,2,true])")).error(),
            "invalid length 6, expected struct GoalProgress with 7 elements");
}

TEST(FocusRuleRecord, KeepsStoredMatchTypeText) {
  // matchType is written exactly as stored, capital letter included, and is not mapped to an enum.
  EXPECT_EQ(to_compact(to_json(FocusRule{"r", "steam", "Process", true})),
            R"({"ruleId":"r","pattern":"steam","matchType":"Process","isWhitelist":true})");
}

}  // namespace
}  // namespace dw
