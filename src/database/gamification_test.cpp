/*
 * Checks the check-in, streak, shield, point and level rules in two ways. The pure rule functions
 * are driven by tables of inputs and expected outputs. The fixture tests run against an in-memory
 * database with the UTC zone set, two applications pinned to categories, and activity events
 * written per date. They call process_daily_check_in at noon of a date, then compare its result,
 * the stored rows and the point ledger. Streak and shield state is seeded with raw SQL, and
 * triggers that raise errors show that a failed step leaves no partial writes.
 */
#include "database/gamification.h"

#include <gtest/gtest.h>

#include "database/gamification_test_util.h"

namespace dw {
namespace {

using namespace dw::testing;

TEST(CheckInRules, PointsByTierAndMultiplier) {
  // Rows are tiers by enum value and columns are the four multipliers; the first column gives the
  // base points 5, 15, 30 and 50. Products are truncated, not rounded: 15 × 1.3 = 19.5 gives 19,
  // and 5 × 1.5 = 7.5 gives 7.
  const std::int32_t expected[4][4] = {{5, 6, 6, 7}, {15, 18, 19, 22}, {30, 36, 39, 45}, {50, 60, 65, 75}};
  const double multipliers[4] = {1.0, 1.2, 1.3, 1.5};
  for (int t = 0; t < 4; ++t)
    for (int m = 0; m < 4; ++m)
      EXPECT_EQ(check_in_points(check_in_base_points(static_cast<CheckInTier>(t)), multipliers[m]), expected[t][m])
          << t << " " << m;
}

TEST(CheckInRules, MultiplierByStreakLength) {
  // Day 7 alone gets 1.5, the rate of 30 days and more. Days 8 to 14 drop to 1.2 and days 15 to 29
  // get 1.3. Lengths below 7, including negative ones, stay at 1.0.
  const std::pair<std::int32_t, double> cases[] = {{-1, 1.0}, {1, 1.0}, {6, 1.0}, {7, 1.5},  {8, 1.2},
                                                   {14, 1.2}, {15, 1.3}, {29, 1.3}, {30, 1.5}, {365, 1.5}};
  for (auto [n, m] : cases) EXPECT_EQ(streak_multiplier(n), m) << n;
}

TEST(CheckInRules, TierByFocusAndEfficiency) {
  struct Case {
    std::int64_t focus;
    double efficiency;
    CheckInTier tier;
  };
  // Up to quality, focus seconds choose the tier whatever the efficiency: 300 to 1799 is basic,
  // 1800 is standard, and 3600 is quality even at 0.1. At 7200 seconds efficiency decides: 0.36
  // stays quality, while 0.7 and 7200/7300 reach perfect.
  const Case cases[] = {
      {300, 1.0, CheckInTier::basic},          {1799, 1.0, CheckInTier::basic},
      {1800, 0.1, CheckInTier::standard},      {3600, 0.1, CheckInTier::quality},
      {7200, 7200.0 / 7300, CheckInTier::perfect}, {7200, 0.36, CheckInTier::quality},
      {7200, 0.7, CheckInTier::perfect},
  };
  for (const auto& c : cases) EXPECT_EQ(check_in_tier_for(c.focus, c.efficiency), c.tier) << c.focus;
}

// milestone_reward pays only on an exact length, so day 8 pays nothing. next_streak_milestone
// looks strictly above its argument, so 7 leads to 14 and 99 leads to 100.
TEST(CheckInRules, MilestonesAndNextMilestone) {
  EXPECT_EQ(milestone_reward(7), 50);
  EXPECT_EQ(milestone_reward(100), 1000);
  EXPECT_EQ(milestone_reward(8), std::nullopt);
  EXPECT_EQ(next_streak_milestone(0)->days, 7);
  EXPECT_EQ(next_streak_milestone(7)->days, 14);
  EXPECT_EQ(next_streak_milestone(99)->reward, 1000);
  EXPECT_FALSE(next_streak_milestone(100).has_value());
}

TEST(Levels, StandingByTotal) {
  // Each tuple is total, level and points to next. Level 10 starts at 5500 and counts toward 7500,
  // so 8000 gives -500. A negative total is level 1 with the full 100 to go, not 105.
  const std::tuple<std::int64_t, std::int32_t, std::int64_t> cases[] = {
      {0, 1, 100}, {99, 1, 1}, {100, 2, 200}, {340, 3, 260}, {5499, 9, 1},
      {5500, 10, 2000}, {7500, 10, 0}, {8000, 10, -500}, {-5, 1, 100},
  };
  for (auto [total, level, next] : cases) {
    EXPECT_EQ(level_for_total(total).level, level) << total;
    EXPECT_EQ(level_for_total(total).points_to_next, next) << total;
  }
  // The ten levels mirror LEVEL_THRESHOLDS, and the top level lists no privileges.
  ASSERT_EQ(level_infos().size(), 10u);
  EXPECT_EQ(level_infos()[9].min_points, 5500);
  EXPECT_TRUE(level_infos()[9].privileges.empty());
}

// December rolls into January of the next year. Month 13 is written as it stands rather than
// rolled over, giving the texts 2025-13-01 and 2025-14-01.
TEST(MonthBounds, CoverTheMonthAsTexts) {
  EXPECT_EQ(month_bounds(2025, 12), std::make_pair(std::string("2025-12-01"), std::string("2026-01-01")));
  EXPECT_EQ(month_bounds(2025, 2), std::make_pair(std::string("2025-02-01"), std::string("2025-03-01")));
  EXPECT_EQ(month_bounds(2025, 13), std::make_pair(std::string("2025-13-01"), std::string("2025-14-01")));
}

// Each test gets its own in-memory database and the UTC zone, so noon of a date falls on that same
// local date. Events of "code" count as focus and those of "chat" do not, as the qualification
// test shows with its 5000 chat seconds.
class GamificationTest : public ::testing::Test {
 protected:
  ZoneGuard zone{"UTC"};
  std::shared_ptr<Database> db = open_test_db();
  void SetUp() override {
    add_app(*db, "code", "code.exe", "cat_dev");
    add_app(*db, "chat", "chat.exe", "cat_comm");
  }
  static SysTime noon(const std::string& date) { return at(date + "T12:00:00Z"); }
  // `focus` focus seconds and `other` other active seconds on the date.
  void activity(const std::string& date, int focus, int other = 0) {
    // Focus events start at 01:00 and other events at 06:00, so the two do not overlap for up to
    // five hours of focus. Repeated calls on one date add up: 299 seconds and then 1 more second
    // reach the 300 needed.
    if (focus > 0)
      add_event(*db, "code", date + "T01:00:00+00:00",
                timestamp_stored_text(at(date + "T01:00:00Z") + std::chrono::seconds(focus)));
    if (other > 0)
      add_event(*db, "chat", date + "T06:00:00+00:00",
                timestamp_stored_text(at(date + "T06:00:00Z") + std::chrono::seconds(other)));
  }
  // A failed call is reported as a test failure and an empty result is returned, so the
  // expectations that follow fail instead of dereferencing an error.
  CheckInResult check_in(const std::string& date) {
    auto r = process_daily_check_in(*db, noon(date));
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : CheckInResult{};
  }
  std::string total_points() { return query_text(*db, "SELECT total_points FROM user_level"); }
  // Replaces every streak with one current streak "s" that started 2000-01-01, ends on `end` and
  // has an empty rewards list. The old start date lets later checks see that it was kept.
  void set_streak(const std::string& end, int length) {
    exec_ok(*db, "DELETE FROM streaks");
    exec_ok(*db, "INSERT INTO streaks VALUES ('s', '2000-01-01', '" + end + "', " + std::to_string(length) + ", 1, '[]')");
  }
  // Changes only the existing shield row and inserts none.
  void set_shields(int total) {
    exec_ok(*db, "UPDATE protection_shields SET total = " + std::to_string(total));
  }
};

// 299 focus seconds fall one short of CHECK_IN_MIN_FOCUS_SEC, and the 5000 chat seconds do not
// count toward it. Nothing is stored for a day that does not qualify, so the same date can be
// tried again.
TEST_F(GamificationTest, QualificationNeedsFiveFocusMinutes) {
  activity("2024-05-01", 299, 5000);
  auto r = check_in("2024-05-01");
  EXPECT_EQ(to_compact(to_json(r)),
            R"({"status":"not_qualified","checkIn":null,"pointsEarned":null,"milestoneReward":null,"newStreak":null,"shieldEarned":null})");
  EXPECT_EQ(query_text(*db, "SELECT COUNT(*) FROM check_ins"), "0");
  // One more focus second makes exactly 300, the least that qualifies: basic tier, 5 points at
  // multiplier 1.0, and a streak of one.
  activity("2024-05-01", 1);
  r = check_in("2024-05-01");
  EXPECT_EQ(r.status, "success");
  EXPECT_EQ(r.check_in->tier, CheckInTier::basic);
  EXPECT_EQ(r.points_earned, 5);
  EXPECT_EQ(r.new_streak, 1);
  EXPECT_EQ(r.shield_earned, false);
  EXPECT_EQ(r.milestone_reward, std::nullopt);
}

TEST_F(GamificationTest, AWeekOfBasicCheckInsPaysTheMilestoneOnce) {
  const std::string days[] = {"2024-05-01", "2024-05-02", "2024-05-03", "2024-05-04",
                              "2024-05-05", "2024-05-06", "2024-05-07", "2024-05-08"};
  struct Expect {
    std::int32_t earned;
    std::optional<std::int32_t> reward;
    bool shield;
  };
  // Days 1 to 6 pay 5 × 1.0. Day 7 pays 5 × 1.5 = 7.5, truncated to 7, plus the 50 reward, 57 in
  // all, and earns a shield. Day 8 drops to 5 × 1.2 = 6 with no reward.
  const Expect expected[] = {{5, {}, false}, {5, {}, false}, {5, {}, false},  {5, {}, false},
                             {5, {}, false}, {5, {}, false}, {57, 50, true}, {6, {}, false}};
  int total = 0;
  for (int i = 0; i < 8; ++i) {
    activity(days[i], 400);
    auto r = check_in(days[i]);
    EXPECT_EQ(r.status, "success") << days[i];
    EXPECT_EQ(r.new_streak, i + 1) << days[i];
    EXPECT_EQ(r.points_earned, expected[i].earned) << days[i];
    EXPECT_EQ(r.milestone_reward, expected[i].reward) << days[i];
    EXPECT_EQ(r.shield_earned, expected[i].shield) << days[i];
    // The stored check-in total includes the milestone reward on day 7.
    EXPECT_EQ(r.check_in->total_points, expected[i].earned) << days[i];
    total += expected[i].earned;
    EXPECT_EQ(total_points(), std::to_string(total)) << days[i];
  }
  // Day 7's ledger: the check-in points and the milestone reward, each once.
  EXPECT_EQ(query_column(*db, "SELECT points || ' ' || source || ' ' || description FROM point_logs "
                              "WHERE created_at LIKE '2024-05-07%' ORDER BY points"),
            (std::vector<std::string>{"7 check_in Basic Check-in", "50 streak_bonus 7-Day Streak Milestone"}));
  // One shield after the week, awarded on day 7 alone.
  EXPECT_EQ(get_protection_shields(*db).total, 1);
}

TEST_F(GamificationTest, UpgradeOnAMilestoneDayPaysTheCheckInDifferenceAndKeepsTheReward) {
  // A streak of six that ended yesterday: today's check-in extends it to the seventh day, for 7
  // points plus the 50 reward.
  set_streak("2024-05-06", 6);
  activity("2024-05-07", 400);
  auto first = check_in("2024-05-07");
  EXPECT_EQ(first.points_earned, 57);
  EXPECT_EQ(total_points(), "57");

  activity("2024-05-07", 7200);  // 7,600 s, all focus: perfect
  auto up = check_in("2024-05-07");
  // The upgrade pays only the difference in check-in points; the day-7 reward and shield are not
  // given again.
  EXPECT_EQ(up.status, "upgraded");
  EXPECT_EQ(up.check_in->tier, CheckInTier::perfect);
  EXPECT_EQ(up.points_earned, 68);  // 75 now against 7 before
  EXPECT_EQ(up.new_streak, 7);
  EXPECT_EQ(up.shield_earned, false);
  EXPECT_EQ(up.milestone_reward, std::nullopt);
  // 57 from the first check-in plus 68 from the upgrade.
  EXPECT_EQ(up.check_in->total_points, 125);
  EXPECT_EQ(total_points(), "125");
  EXPECT_EQ(query_text(*db, "SELECT length FROM streaks WHERE is_current = 1"), "7");
  EXPECT_EQ(query_text(*db, "SELECT description FROM point_logs ORDER BY points DESC LIMIT 1"),
            "Perfect Check-in Upgrade");

  // With the perfect tier stored, a third call changes nothing and earns no points.
  auto again = check_in("2024-05-07");
  EXPECT_EQ(again.status, "already_checked_in");
  EXPECT_EQ(again.check_in->total_points, 125);
  EXPECT_EQ(again.points_earned, std::nullopt);
}

TEST_F(GamificationTest, StoredRowsDecideBetweenNewUpgradeAndAlreadyCheckedIn) {
  activity("2024-05-01", 400);
  // An invalid row is checked in anew and keeps its first creation time.
  exec_ok(*db, "INSERT INTO check_ins VALUES ('2024-05-01', 1, 1, 0.1, 0, 1, '2024-05-01T00:00:01+00:00', "
               "'perfect', 50, 1.0, 50)");
  auto r = check_in("2024-05-01");
  EXPECT_EQ(r.status, "success");
  // The make-up flag stays 1 as well, while tier and points come from today's 400 focus seconds.
  EXPECT_EQ(query_text(*db, "SELECT created_at || ' ' || is_makeup || ' ' || tier FROM check_ins"),
            "2024-05-01T00:00:01+00:00 1 basic");

  // A perfect row is already checked in even with fewer points stored.
  exec_ok(*db, "UPDATE check_ins SET tier = 'perfect', total_points = 1");
  EXPECT_EQ(check_in("2024-05-01").status, "already_checked_in");

  // A row without a tier is upgraded; a restored total above today's points earns nothing.
  exec_ok(*db, "UPDATE check_ins SET tier = NULL, base_points = NULL, bonus_multiplier = NULL, total_points = 900");
  auto up = check_in("2024-05-01");
  EXPECT_EQ(up.status, "upgraded");
  // Today's 5 against the stored 900 gives 0, not -895, and the user total keeps the 5 from the
  // first check-in.
  EXPECT_EQ(up.points_earned, 0);
  EXPECT_EQ(total_points(), "5");
}

// The old streak keeps its end date and length and is closed; a new streak of length 1 starts on
// the check-in date, as the stored rows show.
TEST_F(GamificationTest, AStreakThatEndedDaysAgoIsNotContinuedByACheckIn) {
  set_streak("2024-05-04", 6);  // three days before: no break check since
  set_shields(0);
  activity("2024-05-07", 400);
  auto r = check_in("2024-05-07");
  EXPECT_EQ(r.new_streak, 1);
  EXPECT_EQ(r.points_earned, 5);  // no day-7 multiplier, milestone or shield
  EXPECT_EQ(r.milestone_reward, std::nullopt);
  EXPECT_EQ(r.shield_earned, false);
  EXPECT_EQ(query_column(*db, "SELECT length || ' ' || end_date || ' ' || is_current FROM streaks ORDER BY length"),
            (std::vector<std::string>{"1 2024-05-07 1", "6 2024-05-04 0"}));
}

TEST_F(GamificationTest, ACheckInOnADayTheStreakAlreadyCountsKeepsItsLength) {
  struct Case {
    int length;
    int points;  // the multiplier of the streak as it stands; no milestone or shield again
  };
  // For length 7 this is 5 × 1.5, truncated to 7, without the 50 reward.
  for (const Case c : {Case{3, 5}, Case{7, 7}}) {
    SCOPED_TRACE(c.length);
    // Each case starts with no check-ins, ledger or level row, so the totals of one case do not
    // carry into the next.
    exec_ok(*db, "DELETE FROM check_ins; DELETE FROM point_logs; DELETE FROM user_level");
    set_streak("2024-05-07", c.length);
    set_shields(0);
    activity("2024-05-07", 400);
    auto r = check_in("2024-05-07");
    EXPECT_EQ(r.status, "success");
    EXPECT_EQ(r.new_streak, c.length);
    EXPECT_EQ(r.points_earned, c.points);
    EXPECT_EQ(r.milestone_reward, std::nullopt);
    EXPECT_EQ(r.shield_earned, false);
    EXPECT_EQ(query_text(*db, "SELECT length || ' ' || end_date FROM streaks WHERE is_current = 1"),
              std::to_string(c.length) + " 2024-05-07");
    // The events are cleared too, so the next case measures only its own 400 seconds.
    exec_ok(*db, "DELETE FROM activity_events");
  }
}

TEST_F(GamificationTest, CheckInUsesTheLocalDate) {
  // The inner guard sets the zone on top of the fixture's UTC and restores UTC when it goes out of
  // scope. The ten-minute event gives 600 focus seconds on the 2nd.
  ZoneGuard shanghai{"Asia/Shanghai"};
  // 20:00 UTC on the 1st is the 2nd in Shanghai; the event at 17:00 UTC too.
  add_event(*db, "code", "2024-05-01T17:00:00+00:00", "2024-05-01T17:10:00+00:00");
  auto r = process_daily_check_in(*db, at("2024-05-01T20:00:00Z"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->status, "success");
  EXPECT_EQ(r->check_in->date, "2024-05-02");
}

TEST_F(GamificationTest, StreakBreakCheck) {
  struct Case {
    std::optional<std::string> end;  // none: no current streak
    int shields;
    std::string status;
    std::string streak_after;  // length end current
    int shields_after;
  };
  // Today is 05-07. An end of today or yesterday is left alone. An end of 05-05 misses 05-06, and
  // one shield covers it, extending the streak to 05-06 with length 6. A nine-day gap from 04-27
  // is also covered by a single shield, which leaves one of two. With no shields the streak is
  // closed at its old end.
  const Case cases[] = {
      {std::nullopt, 1, "active", "", 1},
      {"2024-05-07", 1, "active", "5 2024-05-07 1", 1},
      {"2024-05-06", 1, "active", "5 2024-05-06 1", 1},
      {"2024-05-05", 1, "protected", "6 2024-05-06 1", 0},
      {"2024-04-27", 2, "protected", "6 2024-05-06 1", 1},
      {"2024-05-05", 0, "broken", "5 2024-05-05 0", 0},
  };
  for (const auto& c : cases) {
    // Streaks and shield records are cleared per case so that each case stands alone.
    exec_ok(*db, "DELETE FROM streaks; DELETE FROM shield_usage");
    if (c.end) set_streak(*c.end, 5);
    set_shields(c.shields);
    auto r = check_streak_break(*db, noon("2024-05-07"));
    ASSERT_TRUE(r.ok()) << r.error();
    const std::string label = c.end.value_or("none");
    EXPECT_EQ(*r, c.status) << label;
    EXPECT_EQ(query_text(*db, "SELECT length || ' ' || end_date || ' ' || is_current FROM streaks"), c.streak_after)
        << label;
    EXPECT_EQ(get_protection_shields(*db).total, c.shields_after) << label;
    EXPECT_EQ(query_text(*db, "SELECT date FROM shield_usage"), c.status == "protected" ? "2024-05-06" : "") << label;
  }
  // A streak without an end date is left alone by the check, closed by a check-in.
  exec_ok(*db, "UPDATE streaks SET end_date = NULL, is_current = 1");
  EXPECT_EQ(*check_streak_break(*db, noon("2024-05-07")), "active");
  // The check-in starts a new streak of one and closes the old one, using the check-in date as its
  // end.
  EXPECT_EQ(*update_streak_on_check_in(*db, "2024-05-07"), 1);
  EXPECT_EQ(query_text(*db, "SELECT end_date FROM streaks WHERE is_current = 0"), "2024-05-07");
}

TEST_F(GamificationTest, StreakUpdateExtendsOnYesterdayAndKeepsADayAlreadyCounted) {
  // The same day keeps length 3, the next day makes 4, and the start date stays that of the seeded
  // row.
  set_streak("2024-05-07", 3);
  EXPECT_EQ(*update_streak_on_check_in(*db, "2024-05-07"), 3);
  EXPECT_EQ(*update_streak_on_check_in(*db, "2024-05-08"), 4);
  EXPECT_EQ(query_text(*db, "SELECT start_date FROM streaks WHERE is_current = 1"), "2000-01-01");
}

TEST_F(GamificationTest, ShieldAwardStopsAtMaxHold) {
  const SysTime now = noon("2024-05-07");
  set_shields(1);
  // From one shield, the first award reaches the most held, 2, and the second is refused.
  EXPECT_EQ(*award_protection_shield(*db, now), true);
  EXPECT_EQ(*award_protection_shield(*db, now), false);
  auto shields = get_protection_shields(*db);
  EXPECT_EQ(to_compact(to_json(shields)), R"({"total":2,"maxHold":2,"usedDates":[],"updatedAt":"2024-05-07T12:00:00+00:00"})");
  set_shields(0);
  // With no shield left none can be spent, and the answer is false rather than an error.
  EXPECT_EQ(*use_protection_shield(*db, "2024-05-06", now), false);
  exec_ok(*db, "DELETE FROM protection_shields");
  // Without the row the defaults come back, and updatedAt is left out of the JSON.
  EXPECT_EQ(to_compact(to_json(get_protection_shields(*db))), R"({"total":0,"maxHold":2,"usedDates":[]})");
}

TEST_F(GamificationTest, StreakRowsReadLeniently) {
  Streak s{"id", "2024-05-01", std::nullopt, 3, true, {7, 14}};
  ASSERT_TRUE(save_streak(*db, s).ok());
  EXPECT_EQ(query_text(*db, "SELECT rewards_claimed FROM streaks"), "[7,14]");
  // A second save of the same id changes the length but not the start date.
  s.start_date = "2030-01-01";
  s.length = 4;
  ASSERT_TRUE(save_streak(*db, s).ok());
  auto current = get_current_streak(*db);
  ASSERT_TRUE(current.ok() && current->has_value());
  EXPECT_EQ((*current)->start_date, "2024-05-01");
  EXPECT_EQ((*current)->length, 4);
  // Text that is not JSON, NULL, and an array holding a non-integer all read as an empty list
  // rather than an error.
  for (const char* stored : {"'abc'", "NULL", "'[1.5]'"}) {
    exec_ok(*db, std::string("UPDATE streaks SET rewards_claimed = ") + stored);
    EXPECT_TRUE((*get_current_streak(*db))->rewards_claimed.empty()) << stored;
  }
}

TEST_F(GamificationTest, CheckInStatistics) {
  const SysTime now = noon("2024-05-07");
  // An empty database gives zeros and the first milestone, 7 days away from a streak of 0.
  EXPECT_EQ(to_compact(to_json(*get_check_in_stats(*db, now))),
            R"({"currentStreak":0,"longestStreak":0,"totalCheckIns":0,"todayCheckedIn":false,"recentCheckIns":[],)"
            R"("protectionShields":0,"nextMilestone":{"days":7,"reward":50,"daysRemaining":7}})");

  set_streak("2024-05-06", 7);
  // A closed streak of 20 counts only toward the longest streak.
  exec_ok(*db, "INSERT INTO streaks VALUES ('old', '2023-01-01', '2023-02-01', 20, 0, NULL)");
  // Eight rows from 05-01 to 05-08, where 05-07, today, is not valid.
  for (int d = 1; d <= 8; ++d)
    exec_ok(*db, "INSERT INTO check_ins (date, is_valid, created_at) VALUES ('2024-05-0" + std::to_string(d) + "', " +
                     (d == 7 ? "0" : "1") + ", 'x')");
  auto stats = get_check_in_stats(*db, now);
  ASSERT_TRUE(stats.ok()) << stats.error();
  EXPECT_EQ(stats->current_streak, 7);
  EXPECT_EQ(stats->longest_streak, 20);
  // Only valid rows count: the 8 rows less today's.
  EXPECT_EQ(stats->total_check_ins, 7);
  EXPECT_FALSE(stats->today_checked_in);  // today's row is not valid
  // The recent list takes the seven newest rows by date, including the invalid one and the one
  // after today, so 05-01 drops out.
  ASSERT_EQ(stats->recent_check_ins.size(), 7u);
  EXPECT_EQ(stats->recent_check_ins.front().date, "2024-05-08");
  EXPECT_EQ(stats->recent_check_ins[1].date, "2024-05-07");
  EXPECT_EQ(stats->next_milestone->days, 14);
  // 14 days less the current 7.
  EXPECT_EQ(stats->next_milestone->days_remaining, 7);

  // From 100 days on there is no next milestone.
  set_streak("2024-05-06", 100);
  EXPECT_FALSE(get_check_in_stats(*db, now)->next_milestone.has_value());
}

TEST_F(GamificationTest, CheckInRowsAndMonths) {
  // The creation time has half a second, and the equality below shows that the fraction survives
  // the round trip.
  CheckIn c{"2025-12-31", 10, 5, 0.5, true, false, at("2025-12-31T10:00:00.5Z"), CheckInTier::quality, 30, 1.2, 36};
  ASSERT_TRUE(save_check_in(*db, c).ok());
  // 'Perfect' with a capital is no known tier and reads as none. 2026-01-01 lies on the month's
  // exclusive upper bound. 'bad' in is_valid makes that row unreadable.
  exec_ok(*db, "INSERT INTO check_ins (date, is_valid, created_at, tier) VALUES ('2025-12-01', 1, 'x', 'Perfect')");
  exec_ok(*db, "INSERT INTO check_ins (date, is_valid, created_at) VALUES ('2026-01-01', 1, 'x')");
  exec_ok(*db, "INSERT INTO check_ins (date, is_valid, created_at) VALUES ('2025-12-15', 'bad', 'x')");
  auto month = get_month_check_ins(*db, 2025, 12);
  ASSERT_TRUE(month.ok());
  ASSERT_EQ(month->size(), 2u);  // the unreadable row is left out
  EXPECT_EQ((*month)[0].tier, std::nullopt);
  EXPECT_EQ((*month)[1], c);
  // Month 13 gives bounds that no stored date falls between.
  EXPECT_TRUE(get_month_check_ins(*db, 2025, 13)->empty());
  // Looking up the unreadable row by its date is an error, unlike in the month list.
  EXPECT_FALSE(get_check_in(*db, "2025-12-15").ok());
  // Dates are matched as text, so an unpadded date finds nothing.
  EXPECT_FALSE(get_check_in(*db, "2025-1-5")->has_value());
}

TEST_F(GamificationTest, PointsAndLevel) {
  const SysTime now = noon("2024-05-07");
  // Reading the level with no row writes the defaults: 0 points, level 1, 100 to go.
  auto level = get_user_level(*db, now);
  ASSERT_TRUE(level.ok());
  EXPECT_EQ(to_compact(to_json(*level)),
            R"({"totalPoints":0,"currentLevel":1,"pointsToNext":100,"updatedAt":"2024-05-07T12:00:00Z"})");
  EXPECT_EQ(query_text(*db, "SELECT total_points || ' ' || current_level || ' ' || points_to_next FROM user_level"),
            "0 1 100");
  // 90 + 250 = 340, past the 300 threshold of level 3 and 260 short of 600.
  auto added = add_points(*db, PointSource::share, 90, "a", now);
  added = add_points(*db, PointSource::achievement, 250, "b", now + std::chrono::seconds(1));
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(added->total_points, 340);
  EXPECT_EQ(added->current_level, 3);
  EXPECT_EQ(added->points_to_next, 260);

  // An unknown source reads as check_in and a NULL description stays null. Its old date sorts it
  // last.
  exec_ok(*db, "INSERT INTO point_logs VALUES ('odd', 'bogus', 1, NULL, '2000-01-01T00:00:00+00:00')");
  auto logs = get_recent_point_logs(*db, 10, now);
  ASSERT_TRUE(logs.ok());
  ASSERT_EQ(logs->size(), 3u);
  EXPECT_EQ((*logs)[0].description, "b");
  EXPECT_EQ((*logs)[2].source, PointSource::check_in);
  EXPECT_EQ(to_json((*logs)[2])["description"], Json(nullptr));
  // A limit of 0 returns no rows.
  EXPECT_TRUE(get_recent_point_logs(*db, 0, now)->empty());
}

TEST_F(GamificationTest, AFailedLevelWriteKeepsNoLedgerRow) {
  const SysTime now = noon("2024-05-07");
  // The trigger fails the level write, and no ledger row is left, since both writes land together.
  exec_ok(*db, "CREATE TRIGGER no_level BEFORE INSERT ON user_level BEGIN SELECT RAISE(FAIL, 'blocked'); END");
  EXPECT_FALSE(add_points(*db, PointSource::share, 5, "x", now).ok());
  EXPECT_EQ(query_text(*db, "SELECT COUNT(*) FROM point_logs"), "0");
}

TEST_F(GamificationTest, AFailedCheckInStepLeavesTheDayForTheNextCall) {
  activity("2024-05-01", 400);
  // Failing the ledger insert fails the whole check-in, and the error text puts the step's prefix
  // before the trigger's message.
  exec_ok(*db, "CREATE TRIGGER no_points BEFORE INSERT ON point_logs BEGIN SELECT RAISE(FAIL, 'blocked'); END");
  auto r = process_daily_check_in(*db, noon("2024-05-01"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "添加积分失败: blocked");
  // Neither the check-in row nor any streak remains from the failed call.
  EXPECT_EQ(query_text(*db, "SELECT COUNT(*) FROM check_ins"), "0");
  EXPECT_EQ(query_text(*db, "SELECT COUNT(*) FROM streaks"), "0");
  exec_ok(*db, "DROP TRIGGER no_points");
  // With the trigger gone, the same day checks in normally, since nothing marked it done.
  EXPECT_EQ(check_in("2024-05-01").status, "success");
}

}  // namespace
}  // namespace dw
