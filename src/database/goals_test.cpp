/*
 * Exercises the goal store against a fresh test database whose local zone is UTC: creating,
 * listing, updating and deleting goals, reading stored values outside the known names, and
 * measuring goals for a date. Each test adds its own activity events and then measures through the
 * measure helper. Progress is checked both in the returned list and in the goal_progress table
 * directly, through query_text.
 */
#include "database/goals.h"

#include <gtest/gtest.h>

#include "database/gamification_test_util.h"

namespace dw {
namespace {

using namespace dw::testing;

// Builds an enabled goal whose change time equals its creation time, so a listed goal compares
// equal to the one created. Efficiency targets are in percent and every other type in seconds.
Goal make_goal(std::string id, GoalType type, std::int64_t target, bool is_limit = false,
               std::optional<std::string> category = std::nullopt, std::string created = "2024-05-01T08:00:00Z") {
  Goal g;
  g.goal_id = std::move(id);
  g.goal_type = type;
  g.name = "goal";
  g.target_value = target;
  g.target_unit = type == GoalType::efficiency ? "percent" : "seconds";
  g.category_id = std::move(category);
  g.is_limit = is_limit;
  g.enabled = true;
  g.created_at = at(created);
  g.updated_at = g.created_at;
  return g;
}

// Members are built in declaration order, so the zone guard is in place before the database opens.
// Tests measure at 20:00 UTC on 2024-05-01 unless they pass their own time.
class GoalsTest : public ::testing::Test {
 protected:
  ZoneGuard zone{"UTC"};
  std::shared_ptr<Database> db = open_test_db();
  const SysTime now = at("2024-05-01T20:00:00Z");

  // Events of "code" count toward cat_dev and events of "chat" toward cat_comm, the categories the
  // goals below name.
  void SetUp() override {
    add_app(*db, "code", "code.exe", "cat_dev");
    add_app(*db, "chat", "chat.exe", "cat_comm");
  }
  // Records a failure without stopping the test and then returns an empty list.
  std::vector<GoalWithProgress> measure(const std::string& date, SysTime when) {
    auto r = get_goals_with_progress(*db, date, when);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : std::vector<GoalWithProgress>{};
  }
};

TEST_F(GoalsTest, CreateListUpdateDelete) {
  // The milliseconds survive storage, which writes the time with a +00:00 offset instead of Z.
  Goal a = make_goal("a", GoalType::daily_focus, 3600, false, std::nullopt, "2024-05-01T08:00:00.123Z");
  Goal b = make_goal("b", GoalType::category_limit, 600, true, "cat_comm", "2024-05-02T08:00:00Z");
  b.enabled = false;
  ASSERT_TRUE(create_goal(*db, a).ok());
  ASSERT_TRUE(create_goal(*db, b).ok());
  EXPECT_EQ(query_text(*db, "SELECT created_at FROM goals WHERE goal_id = 'a'"), "2024-05-01T08:00:00.123+00:00");

  // A second goal under id "a" is refused by the table's unique key, and the error text carries
  // SQLite's message.
  auto dup = create_goal(*db, make_goal("a", GoalType::daily_active, 1));
  ASSERT_FALSE(dup.ok());
  EXPECT_NE(dup.error().find("UNIQUE constraint failed"), std::string::npos) << dup.error();

  auto listed = get_all_goals(*db);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0], b);  // newest creation first, disabled goals too
  EXPECT_EQ((*listed)[1], a);

  // The creation time given to update_goal is ignored: the stored one stays, and the change time
  // becomes `now`.
  Goal changed = a;
  changed.name = "renamed";
  changed.target_value = 10;
  changed.created_at = at("2030-01-01T00:00:00Z");
  ASSERT_TRUE(update_goal(*db, changed, now).ok());
  listed = get_all_goals(*db);
  EXPECT_EQ((*listed)[1].name, "renamed");
  EXPECT_EQ((*listed)[1].created_at, a.created_at);
  EXPECT_EQ((*listed)[1].updated_at, now);
  EXPECT_TRUE(update_goal(*db, make_goal("nobody", GoalType::daily_focus, 1), now).ok());

  // Both goals, the disabled "b" too, get one row per measured date. So deleting "a" removes its
  // two rows and leaves the two of "b"; unknown ids succeed for update and delete alike.
  ASSERT_TRUE(get_goals_with_progress(*db, "2024-05-01", now).ok());
  ASSERT_TRUE(get_goals_with_progress(*db, "2024-05-02", now).ok());
  ASSERT_TRUE(delete_goal(*db, "a").ok());
  EXPECT_EQ(query_text(*db, "SELECT COUNT(*) FROM goal_progress WHERE goal_id = 'a'"), "0");
  EXPECT_EQ(query_text(*db, "SELECT COUNT(*) FROM goal_progress WHERE goal_id = 'b'"), "2");
  EXPECT_TRUE(delete_goal(*db, "nobody").ok());
}

// The unknown type 'weekly' falls back to daily_focus and the flag 2 reads as not a limit. The row
// is still listed with 'garbage' stored where a time belongs.
TEST_F(GoalsTest, StoredValuesOutsideTheNamesReadWithTheirFallbacks) {
  exec_ok(*db,
          "INSERT INTO goals VALUES ('x', 'weekly', 'n', 5, 'seconds', NULL, 2, 1, 'garbage', "
          "'2024-05-01T00:00:00+00:00')");
  auto listed = get_all_goals(*db);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].goal_type, GoalType::daily_focus);
  EXPECT_FALSE((*listed)[0].is_limit);
  EXPECT_TRUE((*listed)[0].enabled);
}

// Day one holds 1,999 s of code (09:00:00 to 09:33:19) and 501 s of chat (10:00:00 to 10:08:21).
// The idle hour and the next day's event count for nothing, so focus is 1,999, active 2,500,
// cat_dev 1,999 and cat_comm 501.
TEST_F(GoalsTest, MeasuresEachGoalTypeAgainstTheDay) {
  // 1,999 focus seconds in 2,500 active seconds: efficiency 79.96 measures 79.
  add_event(*db, "code", "2024-05-01T09:00:00+00:00", "2024-05-01T09:33:19+00:00");
  add_event(*db, "chat", "2024-05-01T10:00:00+00:00", "2024-05-01T10:08:21+00:00");
  add_event(*db, "chat", "2024-05-01T11:00:00+00:00", "2024-05-01T12:00:00+00:00", /*idle=*/true);
  add_event(*db, "code", "2024-05-02T09:00:00+00:00", "2024-05-02T10:00:00+00:00");  // another day

  struct Case {
    Goal goal;
    std::int64_t value;
    bool completed;
  };
  const Case cases[] = {
      {make_goal("focus", GoalType::daily_focus, 1999), 1999, true},
      {make_goal("focus_high", GoalType::daily_focus, 2000), 1999, false},
      {make_goal("active", GoalType::daily_active, 2500), 2500, true},
      {make_goal("eff", GoalType::efficiency, 80), 79, false},
      {make_goal("eff79", GoalType::efficiency, 79), 79, true},
      {make_goal("limit", GoalType::category_limit, 500, true, "cat_comm"), 501, false},
      {make_goal("limit_ok", GoalType::category_limit, 501, true, "cat_comm"), 501, true},
      {make_goal("target", GoalType::category_target, 1999, false, "cat_dev"), 1999, true},
      // A category goal without a category measures 0 and is never met.
      {make_goal("nocat_limit", GoalType::category_limit, 600, true), 0, false},
      {make_goal("nocat_limit_zero", GoalType::category_limit, 0, true), 0, false},
      {make_goal("nocat_target_zero", GoalType::category_target, 0), 0, false},
      {make_goal("nocat_target", GoalType::category_target, 1), 0, false},
      // The type does not decide the test, the limit flag does.
      {make_goal("limit_as_target", GoalType::category_limit, 400, false, "cat_comm"), 501, true},
  };
  for (const auto& c : cases) ASSERT_TRUE(create_goal(*db, c.goal).ok()) << c.goal.goal_id;

  auto measured = measure("2024-05-01", now);
  ASSERT_EQ(measured.size(), std::size(cases));
  // All goals share one creation time, so their order is not fixed, and each measured goal is
  // matched to its case by id.
  for (const auto& m : measured) {
    const Case* c = nullptr;
    for (const auto& k : cases)
      if (k.goal.goal_id == m.goal.goal_id) c = &k;
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(m.progress.has_value());
    EXPECT_EQ(m.progress->current_value, c->value) << m.goal.goal_id;
    EXPECT_EQ(m.progress->completed, c->completed) << m.goal.goal_id;
    EXPECT_EQ(m.progress->completed_at.has_value(), c->completed) << m.goal.goal_id;
    // The row id joins the goal id and the date with an underscore.
    EXPECT_EQ(m.progress->id, m.goal.goal_id + "_2024-05-01");
  }
  EXPECT_EQ(query_text(*db, "SELECT COUNT(*) FROM goal_progress WHERE date = '2024-05-01'"),
            std::to_string(std::size(cases)));
}

// At 10:00, chat's 3,000 s stay under the 3,600 s limit and code's 60 s meet the focus goal, so
// both are completed at 10:00.
TEST_F(GoalsTest, CompletionTimeIsKeptWhileMetAndClearedWhenLost) {
  ASSERT_TRUE(create_goal(*db, make_goal("limit", GoalType::category_limit, 3600, true, "cat_comm")).ok());
  ASSERT_TRUE(create_goal(*db, make_goal("focus", GoalType::daily_focus, 60)).ok());
  add_event(*db, "chat", "2024-05-01T09:00:00+00:00", "2024-05-01T09:50:00+00:00");
  add_event(*db, "code", "2024-05-01T09:00:00+00:00", "2024-05-01T09:01:00+00:00");
  const SysTime first = at("2024-05-01T10:00:00Z");
  measure("2024-05-01", first);

  // At 11:00, chat's 4,000 s break the limit, so its flag and time are cleared, and the stored
  // completed_at reads NULL.
  add_event(*db, "chat", "2024-05-01T10:00:00+00:00", "2024-05-01T10:16:40+00:00");  // 4,000 s now
  const SysTime second = at("2024-05-01T11:00:00Z");
  auto m = measure("2024-05-01", second);
  ASSERT_EQ(m.size(), 2u);
  for (const auto& g : m) {
    if (g.goal.goal_id == "limit") {
      EXPECT_EQ(g.progress->current_value, 4000);
      EXPECT_FALSE(g.progress->completed);
      EXPECT_FALSE(g.progress->completed_at.has_value());
    } else {
      EXPECT_EQ(g.progress->completed_at, first);  // met both times: the first time stays
    }
  }
  EXPECT_EQ(query_text(*db, "SELECT completed_at FROM goal_progress WHERE goal_id = 'limit'"), "NULL");
  EXPECT_EQ(query_text(*db, "SELECT completed_at FROM goal_progress WHERE goal_id = 'focus'"),
            "2024-05-01T10:00:00+00:00");
}

// There are no events, so the value is 0 at both targets. The returned target follows the goal,
// while the upsert keeps the row's first target of 60.
TEST_F(GoalsTest, RaisedTargetShowsAtOnceButTheStoredRowKeepsItsFirstTarget) {
  Goal g = make_goal("focus", GoalType::daily_focus, 60);
  ASSERT_TRUE(create_goal(*db, g).ok());
  measure("2024-05-01", now);
  g.target_value = 120;
  ASSERT_TRUE(update_goal(*db, g, now).ok());
  auto m = measure("2024-05-01", now);
  EXPECT_EQ(m[0].progress->target_value, 120);
  EXPECT_EQ(query_text(*db, "SELECT target_value FROM goal_progress"), "60");
}

// Neither text matches the event of 2024-05-01, so the value is 0, which meets the target of 0.
// The row id still uses the date as given: the empty date yields "focus_".
TEST_F(GoalsTest, UnusualDateTextsMatchNoEventAndAreStoredAsGiven) {
  add_event(*db, "code", "2024-05-01T09:00:00+00:00", "2024-05-01T10:00:00+00:00");
  ASSERT_TRUE(create_goal(*db, make_goal("focus", GoalType::daily_focus, 0)).ok());
  for (std::string date : {"", "2024-5-1"}) {
    auto m = measure(date, now);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].progress->current_value, 0);
    EXPECT_TRUE(m[0].progress->completed);
    EXPECT_EQ(query_text(*db, "SELECT id FROM goal_progress WHERE date = '" + date + "'"), "focus_" + date);
  }
}

// Overrides the fixture's UTC with UTC+8 for this test, so the event starts locally on 2024-05-02
// and its 1,800 s count there.
TEST_F(GoalsTest, LocalDateOfTheEventStartDecides) {
  ZoneGuard shanghai{"Asia/Shanghai"};
  ASSERT_TRUE(create_goal(*db, make_goal("focus", GoalType::daily_focus, 1)).ok());
  // 23:30 UTC on the 1st is 07:30 local on the 2nd.
  add_event(*db, "code", "2024-05-01T23:30:00+00:00", "2024-05-02T00:00:00+00:00");
  EXPECT_EQ(measure("2024-05-01", now)[0].progress->current_value, 0);
  EXPECT_EQ(measure("2024-05-02", now)[0].progress->current_value, 1800);
}

// The id "anything" is not used: the stored id is rebuilt from goal "g" and the date. The second
// upsert changes the value and the completion but keeps the first target of 100.
TEST_F(GoalsTest, ProgressUpsertKeepsTheRowIdAndFirstTarget) {
  GoalProgress p{std::string("anything"), "g", "2024-05-01", 10, 100, false, std::nullopt};
  ASSERT_TRUE(upsert_goal_progress(*db, p).ok());
  EXPECT_EQ(query_text(*db, "SELECT id FROM goal_progress"), "g_2024-05-01");
  p.current_value = 200;
  p.target_value = 150;
  p.completed = true;
  p.completed_at = now;
  ASSERT_TRUE(upsert_goal_progress(*db, p).ok());
  auto stored = get_goal_progress(*db, "g", "2024-05-01");
  ASSERT_TRUE(stored.ok() && stored->has_value());
  EXPECT_EQ((*stored)->id, "g_2024-05-01");
  EXPECT_EQ((*stored)->target_value, 100);
  EXPECT_EQ((*stored)->current_value, 200);
  EXPECT_EQ((*stored)->completed_at, now);
  EXPECT_FALSE(get_goal_progress(*db, "g", "2024-05-02")->has_value());
}

}  // namespace
}  // namespace dw
