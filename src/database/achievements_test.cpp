#include "database/achievements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "database/activity_metrics.h"
#include "database/gamification_test_util.h"
#include "database/tracking.h"

namespace dw {
namespace {

using namespace dw::testing;

TEST(AchievementCatalogue, CountsAndWindows) {
  auto cat = achievement_catalogue();
  ASSERT_EQ(cat.size(), 99u);
  std::map<std::string, int> by_category, by_condition, by_rarity;
  std::set<std::string> ids, seasonal;
  for (const auto& e : cat) {
    ++by_category[std::string(enum_name(e.category))];
    ++by_condition[std::string(enum_name(e.condition_type))];
    ++by_rarity[e.rarity];
    ids.insert(e.achievement_id);
    if (e.start_date) seasonal.insert(e.achievement_id);
    EXPECT_EQ(e.start_date == nullptr, e.end_date == nullptr) << e.achievement_id;
    EXPECT_TRUE(e.points >= 5 && e.points <= 1000) << e.achievement_id;
  }
  EXPECT_EQ(ids.size(), 99u);
  EXPECT_EQ(by_category, (std::map<std::string, int>{{"beginner", 18}, {"intermediate", 25}, {"expert", 36}, {"hidden", 20}}));
  EXPECT_EQ(by_condition, (std::map<std::string, int>{
                              {"single_day", 38}, {"streak", 27}, {"cumulative", 26}, {"threshold", 4}, {"first_time", 4}}));
  EXPECT_EQ(by_rarity, (std::map<std::string, int>{{"common", 18}, {"rare", 32}, {"epic", 33}, {"legendary", 16}}));
  EXPECT_EQ(seasonal, (std::set<std::string>{"ach_spring_focus", "ach_halloween", "ach_year_end"}));
}

TEST(AchievementRules, ProgressPercent) {
  const std::tuple<std::int64_t, std::int64_t, std::int32_t> cases[] = {
      {2699, 3600, 74}, {3599, 3600, 99}, {1800, 3600, 50}, {-5, 10, 0}, {5, 1000, 0}, {10, 1000, 1},
      {std::numeric_limits<std::int64_t>::max(), 1, 99},
  };
  for (auto [value, target, p] : cases) EXPECT_EQ(achievement_progress(value, target), p) << value << "/" << target;
}

TEST(AchievementRules, SeasonalWindows) {
  const std::tuple<const char*, const char*, const char*, bool> cases[] = {
      {"03-15", "03-01", "03-31", true},  {"04-01", "03-01", "03-31", false}, {"03-01", "03-01", "03-31", true},
      {"12-25", "12-20", "01-05", true},  {"01-03", "12-20", "01-05", true},  {"01-06", "12-20", "01-05", false},
  };
  for (auto [today, start, end, in] : cases) EXPECT_EQ(in_season(today, start, end), in) << today << " " << start;
  EXPECT_TRUE(in_season("07-01", std::nullopt, std::nullopt));
  EXPECT_TRUE(in_season("07-01", "", "03-31"));
}

TEST(AchievementRules, LongestFocusRunJoinsShortGaps) {
  // 09:00–09:30, 09:31:30–10:00 (a 90 s gap joins), 10:05–10:20 (300 s starts anew).
  EXPECT_EQ(longest_focus_run({{32400, 34200}, {34290, 36000}, {36300, 37200}}), 3600);
  EXPECT_EQ(longest_focus_run({{0, 100}, {221, 300}}), 100);  // a 121 s gap splits
  EXPECT_EQ(longest_focus_run({{0, 100}, {220, 300}}), 300);
  EXPECT_EQ(longest_focus_run({{0, 500}, {100, 200}}), 500);  // overlap
  EXPECT_EQ(longest_focus_run({}), 0);
}

class AchievementsTest : public ::testing::Test {
 protected:
  ZoneGuard zone{"UTC"};
  std::shared_ptr<Database> db = open_test_db();
  const SysTime friday = at("2024-05-10T20:00:00Z");

  void SetUp() override { add_app(*db, "code", "code.exe", "cat_dev"); }
  std::string progress(const std::string& id) {
    return query_text(*db, "SELECT progress FROM user_achievements WHERE achievement_id = '" + id + "'");
  }
  std::vector<std::string> evaluate(SysTime now) {
    auto r = evaluate_achievements(*db, now);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : std::vector<std::string>{};
  }
  void focus(const std::string& from, const std::string& to) { add_event(*db, "code", from + "+00:00", to + "+00:00"); }
};

TEST_F(AchievementsTest, SeedingStoresTheCatalogueOnceAndKeepsStoredRows) {
  EXPECT_TRUE(get_achievements(*db)->empty());
  exec_ok(*db, "INSERT INTO achievements (achievement_id, name, description, icon, category, condition_type, "
               "condition_metric, condition_value, points) VALUES ('ach_first_day', 'old', 'd', 'i', 'Expert', "
               "'Streak', 'first_track', 1, 10)");
  ASSERT_TRUE(seed_achievements(*db).ok());
  ASSERT_TRUE(seed_achievements(*db).ok());
  auto all = get_achievements(*db);
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 99u);
  EXPECT_EQ(all->front().achievement_id, "ach_daily_10min");
  EXPECT_EQ(all->back().achievement_id, "ach_streak_active_365");
  auto first = std::find_if(all->begin(), all->end(), [](const Achievement& a) { return a.achievement_id == "ach_first_day"; });
  EXPECT_EQ(first->name, "old");
  EXPECT_EQ(first->category, AchievementCategory::beginner);
  EXPECT_EQ(first->condition_type, ConditionType::cumulative);
  auto spring = std::find_if(all->begin(), all->end(), [](const Achievement& a) { return a.achievement_id == "ach_spring_focus"; });
  EXPECT_EQ(to_compact(to_json(*spring)),
            R"({"achievementId":"ach_spring_focus","name":"春日特训","description":"春季限时：单日专注超过 3 小时",)"
            R"("icon":"🌸","category":"intermediate","conditionType":"single_day","conditionMetric":"focus_sec",)"
            R"("conditionValue":10800,"points":80,"rarity":"epic","hidden":false,"startDate":"03-01","endDate":"03-31"})");
  EXPECT_EQ(query_text(*db, "SELECT COUNT(*) FROM achievements WHERE hidden = 1"), "20");
}

TEST_F(AchievementsTest, ProgressOnlyRisesAndUnlockingTwiceAnnouncesOnce) {
  const SysTime t1 = at("2024-05-01T00:00:00Z"), t2 = at("2024-05-02T00:00:00Z");
  ASSERT_TRUE(update_achievement_progress(*db, "ach_first_day", 85, t1).ok());
  ASSERT_TRUE(update_achievement_progress(*db, "ach_first_day", 40, t1).ok());
  EXPECT_EQ(progress("ach_first_day"), "85");
  ASSERT_TRUE(update_achievement_progress(*db, "ach_first_day", 120, t1).ok());
  EXPECT_EQ(progress("ach_first_day"), "99");
  ASSERT_TRUE(update_achievement_progress(*db, "ach_focus_1h", -5, t1).ok());
  ASSERT_TRUE(update_achievement_progress(*db, "not_in_catalogue", 50, t1).ok());

  auto listed = get_achievements_with_status(*db, t2);  // seeds first
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 99u);
  for (const auto& s : *listed) {
    if (s.achievement.achievement_id == "ach_focus_1h") {
      EXPECT_EQ(s.progress, -5);
    }
    if (s.achievement.achievement_id == "ach_first_day") {
      EXPECT_EQ(s.progress, 99);
    }
    EXPECT_FALSE(s.unlocked);
    EXPECT_FALSE(s.unlocked_at.has_value());
  }

  ASSERT_TRUE(unlock_achievement(*db, "ach_first_day", t1).ok());
  ASSERT_TRUE(unlock_achievement(*db, "ach_first_day", t2).ok());
  ASSERT_TRUE(update_achievement_progress(*db, "ach_first_day", 10, t2).ok());
  EXPECT_EQ(query_text(*db, "SELECT progress || ' ' || unlocked_at FROM user_achievements WHERE achievement_id = "
                            "'ach_first_day'"),
            "100 2024-05-01T00:00:00+00:00");
  ASSERT_TRUE(unlock_achievement(*db, "not_in_catalogue", t1).ok());
  auto unnotified = get_unnotified_achievements(*db);
  ASSERT_EQ(unnotified->size(), 1u);
  EXPECT_EQ((*unnotified)[0].achievement_id, "ach_first_day");
  ASSERT_TRUE(mark_achievement_notified(*db, "ach_first_day").ok());
  ASSERT_TRUE(unlock_achievement(*db, "ach_first_day", t2).ok());
  EXPECT_TRUE(get_unnotified_achievements(*db)->empty());
  EXPECT_TRUE(mark_achievement_notified(*db, "nobody").ok());
}

TEST_F(AchievementsTest, EvaluatesTheDayMetricsOfAFixture) {
  // Friday: first start 07:59:59, then a 1-hour run with a 90 s gap, then 15 minutes.
  focus("2024-05-10T07:59:59", "2024-05-10T08:30:00");
  focus("2024-05-10T09:00:00", "2024-05-10T09:30:00");
  focus("2024-05-10T09:31:30", "2024-05-10T10:00:00");
  focus("2024-05-10T10:05:00", "2024-05-10T10:20:00");
  focus("2024-05-09T08:00:00", "2024-05-09T09:00:00");  // yesterday starts at 08:00:00
  focus("2024-05-08T10:00:00", "2024-05-08T11:00:00");
  auto unlocked = evaluate(friday);
  auto has = [&](const char* id) { return std::find(unlocked.begin(), unlocked.end(), id) != unlocked.end(); };
  EXPECT_TRUE(has("ach_first_day"));
  EXPECT_TRUE(has("ach_daily_10min"));
  EXPECT_TRUE(has("ach_streak_active_3"));     // three active days in a row
  EXPECT_TRUE(has("ach_focus_session_60m"));   // the longest run is 3,600 s
  EXPECT_EQ(progress("ach_focus_2h"), "50");
  EXPECT_EQ(progress("ach_early_bird"), "20");  // 1 of 5: yesterday's 08:00:00 does not pass
  EXPECT_EQ(progress("ach_streak_active_5"), "60");
  EXPECT_EQ(progress("ach_weekend"), "0");      // a Friday
  EXPECT_EQ(progress("ach_comeback"), "0");     // active yesterday
  EXPECT_EQ(progress("ach_streak_7"), "0");     // no enabled goal
  EXPECT_EQ(progress("ach_spring_focus"), "");  // out of season: not measured
  EXPECT_EQ(progress("ach_usage_30"), "10");    // 3 of 30 days
  // Unlocked entries are skipped by the next run.
  auto again = evaluate(friday);
  EXPECT_EQ(std::find(again.begin(), again.end(), "ach_first_day"), again.end());
}

TEST_F(AchievementsTest, ComebackAfterThreeIdleDays) {
  // The very first day of use is no comeback, however long nothing was recorded.
  focus("2024-05-10T10:00:00", "2024-05-10T10:01:00");
  auto first = evaluate(friday);
  EXPECT_EQ(std::find(first.begin(), first.end(), "ach_comeback"), first.end());
  EXPECT_EQ(progress("ach_comeback"), "0");
  // An earlier active day before the gap makes it one.
  focus("2024-05-06T10:00:00", "2024-05-06T10:10:00");
  auto unlocked = evaluate(friday);
  EXPECT_NE(std::find(unlocked.begin(), unlocked.end(), "ach_comeback"), unlocked.end());
}

TEST_F(AchievementsTest, UnlockCountSeesUnlocksEarlierInTheSameRun) {
  for (int i = 0; i < 9; ++i)
    exec_ok(*db, "INSERT INTO user_achievements VALUES ('old" + std::to_string(i) + "', 'x', 100, 1)");
  focus("2024-05-10T10:00:00", "2024-05-10T10:01:00");
  auto unlocked = evaluate(friday);
  EXPECT_NE(std::find(unlocked.begin(), unlocked.end(), "ach_hunter_10"), unlocked.end());
}

TEST_F(AchievementsTest, TargetZeroAndUnknownMetrics) {
  ASSERT_TRUE(seed_achievements(*db).ok());
  exec_ok(*db, "INSERT INTO achievements (achievement_id, name, description, icon, category, condition_type, "
               "condition_metric, condition_value, points) VALUES ('zero', 'n', 'd', 'i', 'beginner', 'cumulative', "
               "'first_track', 0, 1), ('minutes', 'n', 'd', 'i', 'beginner', 'cumulative', 'focus_minutes', 5, 1)");
  evaluate(friday);
  EXPECT_EQ(progress("zero"), "");
  EXPECT_EQ(progress("minutes"), "0");
}

TEST_F(AchievementsTest, SeasonalEntryIsMeasuredInItsWindow) {
  focus("2024-03-15T09:00:00", "2024-03-15T10:00:00");
  evaluate(at("2024-03-15T12:00:00Z"));
  EXPECT_EQ(progress("ach_spring_focus"), "33");
  evaluate(at("2024-04-01T12:00:00Z"));
  EXPECT_EQ(progress("ach_spring_focus"), "33");
}

TEST_F(AchievementsTest, EachUnlockIsAnnouncedOnce) {
  focus("2024-05-10T10:00:00", "2024-05-10T10:11:00");
  auto first = check_and_notify_achievements(*db, friday);
  ASSERT_TRUE(first.ok());
  EXPECT_FALSE(first->empty());
  EXPECT_EQ(first->front().achievement_id, "ach_daily_10min");
  EXPECT_TRUE(check_and_notify_achievements(*db, friday)->empty());
}

// The frequent check skips the evaluation only while nothing it measures has
// moved: a growing event, another event in the same hour and the date all move
// it; time within the same minute does not.
TEST_F(AchievementsTest, CheckEvaluatesWhenWhatItMeasuresMoved) {
  auto check = [&](SysTime now) {
    auto r = check_and_notify_achievements(*db, now);
    EXPECT_TRUE(r.ok());
    std::vector<std::string> ids;
    if (r.ok())
      for (const auto& a : *r) ids.push_back(a.achievement_id);
    return ids;
  };
  auto has = [](const std::vector<std::string>& v, const char* id) { return std::find(v.begin(), v.end(), id) != v.end(); };
  // Whether the last check evaluated: the evaluation raises this progress again.
  auto forget = [&] { exec_ok(*db, "UPDATE user_achievements SET progress = 0 WHERE achievement_id = 'ach_usage_30'"); };
  auto evaluated = [&] { return progress("ach_usage_30") != "0"; };

  focus("2024-05-10T10:00:00", "2024-05-10T10:05:00");
  auto first = check(at("2024-05-10T10:05:10Z"));
  EXPECT_TRUE(has(first, "ach_first_day"));
  EXPECT_FALSE(has(first, "ach_daily_10min"));
  // A second event in the same hour: 20 minutes in all.
  focus("2024-05-10T10:06:00", "2024-05-10T10:21:00");
  EXPECT_TRUE(has(check(at("2024-05-10T10:21:10Z")), "ach_daily_10min"));
  // That event grows to 3 h 15 min of the day.
  exec_ok(*db, "UPDATE activity_events SET ts_end = '2024-05-10T13:15:00+00:00' WHERE ts_start LIKE '%T10:06%'");
  auto grown = check(at("2024-05-10T13:15:10Z"));
  EXPECT_TRUE(has(grown, "ach_focus_day_1h"));
  EXPECT_TRUE(has(grown, "ach_focus_1h"));
  // Unlocks move the unlock count, which entries later in the order count in
  // the next run: that one evaluates once more.
  check(at("2024-05-10T13:15:20Z"));

  forget();
  EXPECT_TRUE(check(at("2024-05-10T13:15:40Z")).empty());
  EXPECT_FALSE(evaluated()) << "nothing moved: no evaluation";
  exec_ok(*db, "UPDATE activity_events SET ts_end = '2024-05-10T13:15:30+00:00' WHERE ts_start LIKE '%T10:06%'");
  check(at("2024-05-10T13:15:40Z"));
  EXPECT_FALSE(evaluated()) << "the same minute";
  exec_ok(*db, "UPDATE activity_events SET ts_end = '2024-05-10T13:16:05+00:00' WHERE ts_start LIKE '%T10:06%'");
  check(at("2024-05-10T13:16:10Z"));
  EXPECT_TRUE(evaluated()) << "a later minute";

  // Pins, rules, goals and completed goal days move it too.
  const char* moves[] = {
      "INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES ('code2', 'cat_dev', 'x', 'x')",
      "UPDATE rules SET enabled = 1 - enabled WHERE rowid = (SELECT MIN(rowid) FROM rules)",
      "INSERT INTO goals (goal_id, goal_type, name, target_value, created_at, updated_at) VALUES ('g', 'daily_focus', 'g', "
      "60, 'x', 'x')",
      "INSERT INTO goal_progress (id, goal_id, date, target_value, completed) VALUES ('g_2024-05-10', 'g', '2024-05-10', 60, "
      "1)",
      "UPDATE user_app_categories SET category_id = 'cat_comm' WHERE app_id = 'code'",
  };
  for (const char* sql : moves) {
    forget();
    exec_ok(*db, sql);
    check(at("2024-05-10T13:16:20Z"));
    EXPECT_TRUE(evaluated()) << sql;
  }
}

// The event being written moves the check whatever other rows' stamps say:
// a row dated days ahead (a clock that ran fast and was set back, or rows
// restored from such a device) or a row of another device begun later today
// hides neither the tracker's growth of today's event nor an edit of it.
TEST_F(AchievementsTest, TheGrowingEventMovesTheCheckWhateverOtherRowsSay) {
  auto check = [&](SysTime now) {
    auto r = check_and_notify_achievements(*db, now);
    EXPECT_TRUE(r.ok());
    std::set<std::string> ids;
    if (r.ok())
      for (const auto& a : *r) ids.insert(a.achievement_id);
    return ids;
  };
  auto forget = [&] { exec_ok(*db, "UPDATE user_achievements SET progress = 0 WHERE achievement_id = 'ach_usage_30'"); };
  auto evaluated = [&] { return progress("ach_usage_30") != "0"; };

  focus("2024-05-13T09:00:00", "2024-05-13T09:30:00");  // three days ahead
  ActivityEvent today = ActivityEvent::new_at("code", false, at("2024-05-10T10:00:00Z"));
  today.ts_end = at("2024-05-10T10:05:00Z");
  ASSERT_TRUE(insert_activity_event(*db, today).ok());
  EXPECT_TRUE(check(at("2024-05-10T10:05:10Z")).count("ach_first_day"));
  check(at("2024-05-10T10:05:20Z"));  // the unlock count moved: once more

  // The tracker grows today's event to 1 h 30 min.
  for (const char* end : {"2024-05-10T10:40:00Z", "2024-05-10T11:10:00Z", "2024-05-10T11:30:00Z"})
    ASSERT_TRUE(update_event_end(*db, today.id, at(end)).ok());
  EXPECT_TRUE(check(at("2024-05-10T11:30:10Z")).count("ach_focus_day_1h"));
  check(at("2024-05-10T11:30:20Z"));

  // Another device's row begun after today's event, restored.
  focus("2024-05-10T11:00:00", "2024-05-10T11:01:00");
  check(at("2024-05-10T11:30:30Z"));
  check(at("2024-05-10T11:30:35Z"));
  forget();
  check(at("2024-05-10T11:30:40Z"));
  ASSERT_FALSE(evaluated()) << "nothing moved";
  ASSERT_TRUE(update_event_end(*db, today.id, at("2024-05-10T11:31:00Z")).ok());
  check(at("2024-05-10T11:31:10Z"));
  EXPECT_TRUE(evaluated()) << "the tracker's growth";

  // An edit of the newest event begun by now, past the row ahead.
  forget();
  exec_ok(*db, "UPDATE activity_events SET ts_end = '2024-05-10T11:45:00+00:00' WHERE ts_start LIKE '%T11:00%'");
  check(at("2024-05-10T11:45:10Z"));
  EXPECT_TRUE(evaluated()) << "an edit";
}

// Time recorded before midnight counts for its own day when the first check
// after it runs on the next day, and that day's weekday, not the next one's.
TEST_F(AchievementsTest, TheFirstCheckOfADaySettlesTheDayBefore) {
  focus("2024-05-10T22:00:00", "2024-05-10T22:30:00");
  EXPECT_FALSE(check_and_notify_achievements(*db, at("2024-05-10T22:30:10Z"))->empty());
  EXPECT_EQ(progress("ach_focus_day_1h"), "50");
  // The Friday grows to 1 h 30 min; the next check comes on Saturday.
  exec_ok(*db, "UPDATE activity_events SET ts_end = '2024-05-10T23:30:00+00:00'");
  auto r = check_and_notify_achievements(*db, at("2024-05-11T00:00:30Z"));
  ASSERT_TRUE(r.ok());
  std::vector<std::string> ids;
  for (const auto& a : *r) ids.push_back(a.achievement_id);
  EXPECT_NE(std::find(ids.begin(), ids.end(), "ach_focus_day_1h"), ids.end());
  EXPECT_EQ(progress("ach_weekend"), "0") << "Friday's focus is no weekend focus";
  // Settled once: a later evaluation of Saturday keeps what Friday reached and
  // measures nothing of Friday again.
  exec_ok(*db, "UPDATE user_achievements SET progress = 0 WHERE achievement_id = 'ach_focus_day_3h'");
  evaluate(at("2024-05-11T12:00:00Z"));
  EXPECT_EQ(progress("ach_focus_day_3h"), "0");
}

// A first evaluation has nothing to settle: earlier days stay unmeasured.
TEST_F(AchievementsTest, AFirstEvaluationMeasuresOnlyToday) {
  focus("2024-05-09T09:00:00", "2024-05-09T11:00:00");
  evaluate(friday);
  EXPECT_EQ(progress("ach_focus_day_1h"), "0");
}

TEST_F(AchievementsTest, DayMetricsFollowTheLocalDate) {
  ZoneGuard shanghai{"Asia/Shanghai"};
  add_app(*db, "chat", "chat.exe", "cat_comm");
  add_app(*db, "vscode", "Code.exe", "cat_comm");
  // 23:30 UTC on the 1st is the 2nd in Shanghai.
  add_event(*db, "code", "2024-05-01T23:30:00+00:00", "2024-05-02T00:00:00+00:00");
  add_event(*db, "chat", "2024-05-02T01:00:00+00:00", "2024-05-02T01:10:00+00:00");
  add_event(*db, "vscode", "2024-05-02T02:00:00+00:00", "2024-05-02T02:01:00+00:00");
  add_event(*db, "code", "2024-05-02T03:00:00+00:00", "2024-05-02T02:00:00+00:00");  // ends before it starts
  EXPECT_EQ(*get_focus_seconds_for_date(*db, "2024-05-01"), 0);
  EXPECT_EQ(*get_focus_seconds_for_date(*db, "2024-05-02"), 1800);
  EXPECT_EQ(*get_active_seconds_for_date(*db, "2024-05-02"), 1800 + 600 + 60);
  EXPECT_EQ(*get_app_count_for_date(*db, "2024-05-02"), 3);
  EXPECT_DOUBLE_EQ(*get_efficiency_for_date(*db, "2024-05-02"), 1800.0 * 100 / 2460);
  EXPECT_EQ(*get_usage_days(*db), 1);
  EXPECT_EQ(*get_total_focus_seconds(*db), 1800);
}

}  // namespace
}  // namespace dw
