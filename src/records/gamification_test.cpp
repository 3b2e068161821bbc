/*
 * Tests the check-in, streak, statistics, level and achievement writers and the two readers,
 * comparing compact JSON text so that key order is checked exactly. Cases cover absent and present
 * optionals, alternate input forms, out-of-range integers and the stored rewards text in both
 * directions.
 */
#include "records/gamification.h"

#include <gtest/gtest.h>

#include <limits>

namespace dw {
namespace {

using namespace std::chrono;
using namespace date::literals;

const Timestamp kNoon = Timestamp{date::sys_days{2024_y / 5 / 1}} + hours{12};

Json parse(const std::string& text) {
  auto r = parse_json(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? *r : Json();
}

TEST(CheckInRecord, OptionalTierAndPoints) {
  // Aggregate initialization sets the seven required members and leaves tier and the point fields
  // empty, so every optional key writes null.
  CheckIn c{"2024-05-01", 7200, 3600, 0.5, true, false, kNoon};
  const std::string base =
      R"("date":"2024-05-01","activeSec":7200,"focusSec":3600,"efficiency":0.5,"isValid":true,"isMakeup":false,)"
      R"("createdAt":"2024-05-01T12:00:00Z")";
  EXPECT_EQ(to_compact(to_json(c)), "{" + base + R"(,"tier":null,"basePoints":null,"bonusMultiplier":null,"totalPoints":null})");
  // A record with the four optional keys missing reads back equal to c.
  EXPECT_EQ(*read_check_in(parse("{" + base + "}")), c);

  c.tier = CheckInTier::quality;
  c.base_points = 20;
  // Infinity is written as null, so the multiplier is changed to 1.5 before the round trip, which
  // could not match otherwise.
  c.bonus_multiplier = std::numeric_limits<double>::infinity();
  c.total_points = 30;
  EXPECT_EQ(to_compact(to_json(c)), "{" + base + R"(,"tier":"quality","basePoints":20,"bonusMultiplier":null,"totalPoints":30})");
  c.bonus_multiplier = 1.5;
  EXPECT_EQ(*read_check_in(to_json(c)), c);

  // The reader also takes an enum as a one-key object whose value is null.
  auto tier_object = read_check_in(parse("{" + base + R"(,"tier":{"perfect":null}})"));
  ASSERT_TRUE(tier_object.ok()) << tier_object.error();
  EXPECT_EQ(tier_object->tier, CheckInTier::perfect);
  EXPECT_EQ(read_check_in(parse("{" + base + R"(,"tier":"gold"})")).error(),
            "unknown variant `gold`, expected one of `basic`, `standard`, `quality`, `perfect`");
  // 2147483648 is one above the largest 32-bit signed value.
  EXPECT_EQ(read_check_in(parse("{" + base + R"(,"basePoints":2147483648})")).error(),
            "invalid value: integer `2147483648`, expected i32");
}

TEST(StreakRecord, RoundTripAndStoredRewards) {
  Streak s{"s1", "2024-04-01", std::nullopt, 30, true, {7, 30}};
  const std::string text =
      R"({"streakId":"s1","startDate":"2024-04-01","endDate":null,"length":30,"isCurrent":true,"rewardsClaimed":[7,30]})";
  EXPECT_EQ(to_compact(to_json(s)), text);
  EXPECT_EQ(*read_streak(parse(text)), s);
  // In array form, one fractional element inside rewardsClaimed fails the whole streak.
  EXPECT_EQ(read_streak(parse(R"(["s1","2024-04-01",null,30,true,[7,2.5]])")).error(),
            "invalid type: floating point `2.5`, expected i32");

  EXPECT_EQ(rewards_claimed_text({7, 30}), "[7,30]");
  EXPECT_EQ(rewards_claimed_text({}), "[]");
  // Whitespace around the array is accepted. A string element, trailing text, an object or a value
  // above 32 bits each give an empty list.
  struct Case {
    std::optional<std::string_view> stored;
    std::vector<std::int32_t> want;
  } cases[] = {
      {"[1,7]", {1, 7}}, {" [1, 7] ", {1, 7}}, {std::nullopt, {}}, {"[1,\"7\"]", {}},
      {"[1]x", {}},      {"{}", {}},           {"[3000000000]", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(rewards_claimed_from_text(c.stored), c.want) << c.stored.value_or("<null>");
}

TEST(CheckInStatsRecord, EmptyHistoryAndNoMilestone) {
  // Checks the output with nothing filled in, then that a milestone and one check-in nest as an
  // object and a one-element array.
  CheckInStats s;
  EXPECT_EQ(to_compact(to_json(s)),
            R"({"currentStreak":0,"longestStreak":0,"totalCheckIns":0,"todayCheckedIn":false,"recentCheckIns":[],)"
            R"("protectionShields":0,"nextMilestone":null})");
  s.current_streak = 5;
  s.next_milestone = NextMilestone{7, 50, 2};
  s.recent_check_ins.push_back(CheckIn{"2024-05-01", 1, 1, 1.0, true, false, kNoon});
  auto j = to_json(s);
  EXPECT_EQ(to_compact(j["nextMilestone"]), R"({"days":7,"reward":50,"daysRemaining":2})");
  EXPECT_EQ(j["recentCheckIns"].size(), 1u);
}

TEST(LevelAndAchievementRecords, KeysInOrder) {
  EXPECT_EQ(to_compact(to_json(UserLevel{1200, 5, 300, kNoon})),
            R"({"totalPoints":1200,"currentLevel":5,"pointsToNext":300,"updatedAt":"2024-05-01T12:00:00Z"})");
  // The non-ASCII name, description and icon are written raw, not as escape sequences, as the
  // expected text shows.
  Achievement a{"first_focus", "初次专注", "完成第一次专注", "🎯", AchievementCategory::beginner,
                ConditionType::first_time, "focus_sessions", 1, 10, "common", false, std::nullopt, std::nullopt};
  const std::string keys =
      R"("achievementId":"first_focus","name":"初次专注","description":"完成第一次专注","icon":"🎯","category":"beginner",)"
      R"("conditionType":"first_time","conditionMetric":"focus_sessions","conditionValue":1,"points":10,)"
      R"("rarity":"common","hidden":false,"startDate":null,"endDate":null)";
  EXPECT_EQ(to_compact(to_json(a)), "{" + keys + "}");
  EXPECT_EQ(to_compact(to_json(AchievementWithStatus{a, true, kNoon, 100})),
            "{" + keys + R"(,"unlocked":true,"unlockedAt":"2024-05-01T12:00:00Z","progress":100})");
  // With no unlock time the key stays and is written as null; progress is written as given.
  EXPECT_EQ(to_compact(to_json(AchievementWithStatus{a, false, std::nullopt, 40})),
            "{" + keys + R"(,"unlocked":false,"unlockedAt":null,"progress":40})");
}

}  // namespace
}  // namespace dw
