/*
 * Checks weekly_insight's exact English and Chinese text for given figures, and that each
 * malformed body gives its exact first error.
 */
#include "insight.h"

#include <gtest/gtest.h>

namespace dws {
namespace {

// Builds a well-formed body from the three figures, with a fixed week label.
dw::Json week(double focus, double active, dw::Json top) {
  return dw::Json{{"week", "2026-W02"}, {"totalFocusHours", focus}, {"totalActiveHours", active}, {"topCategories", top}};
}

TEST(WeeklyInsight, DescribesTheWeek) {
  auto top = dw::Json::array({dw::Json{{"name", "Development"}, {"hours", 6.0}},
                              dw::Json{{"name", "Design"}, {"hours", 2.5}},
                              dw::Json{{"name", "Docs"}, {"hours", 1.0}}});
  // 7.5 of 10 active hours is a 0.75 share, so the text says 75% and gives the strong-focus line.
  // The three categories join as "A, B and C".
  auto en = weekly_insight(week(7.5, 10, top), InsightLanguage::English);
  ASSERT_TRUE(en.ok()) << en.error();
  EXPECT_EQ(*en,
            "In 2026-W02 you were active for 10.0 h and focused for 7.5 h, 75% of your active time. Most of it "
            "went to Development (6.0 h), Design (2.5 h) and Docs (1.0 h). A strong focus share: keep the rhythm "
            "that got you here.");
  // 1 of 4 hours is 25%, below 0.4, so the text gives the low-focus line. An empty list leaves out
  // the category sentence.
  auto zh = weekly_insight(week(1, 4, dw::Json::array()), InsightLanguage::Chinese);
  ASSERT_TRUE(zh.ok());
  EXPECT_EQ(*zh, "2026-W02 周你共活跃 4.0 小时，其中专注 1.0 小时，占 25%。专注比例偏低，试试用专注模式屏蔽最常打断你的应用。");
  // No active time gives a zero share rather than a division by zero.
  EXPECT_NE(weekly_insight(week(0, 0, dw::Json::array()), InsightLanguage::English)->find("0%"), std::string::npos);
}

TEST(WeeklyInsight, RefusesOtherShapes) {
  struct Case {
    dw::Json body;
    const char* error;
  };
  // Each body breaks one rule and expects the first check it fails. The first case lacks several
  // fields, but week is checked first.
  const Case cases[] = {
      {dw::Json{{"totalFocusHours", 1}}, "Missing field `week`"},
      {week(-1, 3, dw::Json::array()), "Field `totalFocusHours` must not be negative"},
      {dw::Json{{"week", "w"}, {"totalFocusHours", 1}, {"totalActiveHours", "3"}, {"topCategories", dw::Json::array()}},
       "Field `totalActiveHours` must be a number"},
      {week(1, 3, dw::Json::object()), "Field `topCategories` must be a list"},
      {week(1, 3, dw::Json::array({dw::Json{{"name", "A"}}})), "Missing field `hours` of topCategories[0]"},
  };
  for (const auto& c : cases) {
    auto r = weekly_insight(c.body, InsightLanguage::English);
    ASSERT_FALSE(r.ok()) << c.body;
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
}  // namespace dws
