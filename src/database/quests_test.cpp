/*
 * Tests that the pick depends only on the date, and walks get_daily_quests and claim_quest_bonus
 * through one day against a test database. The fixture pins the zone to UTC and registers three
 * apps, each with its own category. The helpers record failures without stopping the test. The
 * main test adds events step by step and checks the stored values, completed_at and a single
 * payment. Other tests check the nine o'clock boundary under an eastern zone, and that a failed
 * payment leaves the bonus unclaimed.
 */
#include "database/quests.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "database/gamification_test_util.h"

namespace dw {
namespace {

using namespace dw::testing;

TEST(DailyQuestPick, SameDateSameQuests) {
  // Pins the pick for one date, so any change to the hash or the generator fails here.
  EXPECT_EQ(pick_daily_quests("2026-04-23"), (std::array<std::size_t, 3>{3, 0, 2}));
  for (std::string date : {"2024-01-01", "2025-12-31", "2026-04-23"}) {
    auto p = pick_daily_quests(date);
    EXPECT_EQ(p, pick_daily_quests(date));
    EXPECT_TRUE(p[0] != p[1] && p[1] != p[2] && p[0] != p[2]) << date;
  }
}

class QuestsTest : public ::testing::Test {
 protected:
  // Members initialize in order, so the zone is fixed before the database opens; under UTC the
  // local date and the completed_at text match the UTC text.
  ZoneGuard zone{"UTC"};
  std::shared_ptr<Database> db = open_test_db();
  void SetUp() override {
    add_app(*db, "code", "code.exe", "cat_dev");
    add_app(*db, "chat", "chat.exe", "cat_comm");
    add_app(*db, "docs", "docs.exe", "cat_docs");
  }
  std::vector<DailyQuest> quests(SysTime now) {
    auto r = get_daily_quests(*db, now);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : std::vector<DailyQuest>{};
  }
  bool claim(SysTime now) {
    auto r = claim_quest_bonus(*db, now);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() && *r;
  }
};

TEST_F(QuestsTest, MeasuresIncompleteQuestsAndPaysTheBonusOnce) {
  const SysTime noon = at("2026-04-23T12:00:00Z");
  // Today has no quests yet, so total < 1 makes the claim false, and a claim creates no rows.
  EXPECT_FALSE(claim(noon));  // no quests yet
  EXPECT_EQ(query_text(*db, "SELECT COUNT(*) FROM daily_quests"), "0");

  // 2,000 focus seconds in 2,503 active: efficiency 79.9 % stores 79.
  add_event(*db, "code", "2026-04-23T01:00:00+00:00", "2026-04-23T01:33:20+00:00");
  // The event lasts 503 seconds after the 2,000-second code event, giving 2,503 active and 2000 /
  // 2503 ≈ 79.9 %.
  add_event(*db, "chat", "2026-04-23T02:00:00+00:00", "2026-04-23T02:08:23+00:00");
  auto first = quests(noon);
  // Only focus reaches its target (2000 ≥ 1800); app_variety sees 2 of 3 apps.
  EXPECT_EQ(first, (std::vector<DailyQuest>{{"efficiency_80", 80, 15, 79, false, false},
                                            {"focus_30m", 1800, 10, 2000, true, false},
                                            {"app_variety", 3, 5, 2, false, false}}));
  EXPECT_EQ(query_text(*db, "SELECT completed_at FROM daily_quests WHERE quest_type = 'focus_30m'"),
            "2026-04-23T12:00:00");

  // 2500 / 3003 ≈ 83.2 %, truncated to 83, which completes efficiency_80.
  add_event(*db, "code", "2026-04-23T03:00:00+00:00", "2026-04-23T03:08:20+00:00");  // 2,500 focus now
  auto second = quests(at("2026-04-23T13:00:00Z"));
  EXPECT_EQ(second[1].current_value, 2000);  // completed quests are not measured again
  EXPECT_EQ(second[0].current_value, 83);
  EXPECT_TRUE(second[0].completed);
  EXPECT_EQ(query_text(*db, "SELECT completed_at FROM daily_quests WHERE quest_type = 'focus_30m'"),
            "2026-04-23T12:00:00");
  EXPECT_EQ(query_text(*db, "SELECT COUNT(*) FROM daily_quests"), "3");
  // Two of three quests are completed, so done differs from total.
  EXPECT_FALSE(claim(noon));  // two of three

  // The third distinct app brings app_variety to its target of 3.
  add_event(*db, "docs", "2026-04-23T04:00:00+00:00", "2026-04-23T04:00:10+00:00");
  auto third = quests(noon);
  EXPECT_TRUE(third[2].completed);
  EXPECT_TRUE(claim(noon));
  // bonus_claimed is now set, so a second claim pays nothing.
  EXPECT_FALSE(claim(noon));
  EXPECT_EQ(query_text(*db, "SELECT points || ' ' || source || ' ' || description FROM point_logs"),
            "20 check_in Daily Quest Bonus");
  EXPECT_TRUE(quests(noon)[0].bonus_claimed);
}

TEST_F(QuestsTest, EarlyStartCountsStartsBeforeNineLocal) {
  ZoneGuard shanghai{"Asia/Shanghai"};
  // A date whose quests include the early start.
  std::string date;
  // The pick depends only on the date, so the test searches February for a date that includes
  // early_start.
  for (int d = 1; d <= 28 && date.empty(); ++d) {
    std::string candidate = fmt::format("2026-02-{:02}", d);
    for (auto i : pick_daily_quests(candidate))
      if (std::string(DAILY_QUEST_DEFS[i].quest_type) == "early_start") date = candidate;
  }
  ASSERT_FALSE(date.empty());
  auto early_start = [&] {
    for (const auto& q : quests(at(date + "T10:00:00+08:00")))
      if (q.quest_type == "early_start") return q.current_value;
    return std::int64_t{-1};
  };
  // Shanghai is UTC+8: 01:00Z is 09:00 local, which does not count as before nine.
  add_event(*db, "chat", date + "T01:00:00+00:00", date + "T01:10:00+00:00");  // 09:00 local
  EXPECT_EQ(early_start(), 0);
  add_event(*db, "chat", date + "T00:59:00+00:00", date + "T01:00:00+00:00");  // 08:59 local
  EXPECT_EQ(early_start(), 1);
}

TEST_F(QuestsTest, AFailedBonusPaymentLeavesTheBonusUnclaimed) {
  const SysTime noon = at("2026-04-23T12:00:00Z");
  quests(noon);
  // Forces completion past measurement; the trigger then makes the point insert fail, so the
  // transaction takes the flag back with it.
  exec_ok(*db, "UPDATE daily_quests SET completed = 1");
  exec_ok(*db, "CREATE TRIGGER no_points BEFORE INSERT ON point_logs BEGIN SELECT RAISE(FAIL, 'blocked'); END");
  auto r = claim_quest_bonus(*db, noon);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "检查 bonus 失败: blocked");
  EXPECT_EQ(query_text(*db, "SELECT MAX(bonus_claimed) FROM daily_quests"), "0");
  exec_ok(*db, "DROP TRIGGER no_points");
  // Once the trigger is dropped, the same day still pays.
  EXPECT_TRUE(claim(noon));
}

}  // namespace
}  // namespace dw
