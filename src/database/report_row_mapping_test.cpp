/*
 * Checks the report row mappers against rows from constant SELECTs, so each column's SQLite type
 * is set by its literal. map_first prepares the query, steps to its first row and passes that row
 * to a mapper. It turns a prepare error, a step error or an empty result into an error of the
 * mapper's Result type. The cases cover share rules, computed scores, timestamp normalisation, the
 * accepted and rejected week texts, and the 24-hour breakdown.
 */
#include "database/report_row_mapping.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace dw {
namespace {

// No schema is created; the tests only run SELECTs of literals.
std::shared_ptr<Database> memory_db() {
  auto db = Database::open_connection(":memory:");
  EXPECT_TRUE(db.ok()) << db.error();
  return *db;
}

template <class F>
auto map_first(Database& db, const std::string& sql, F map) -> decltype(map(std::declval<const Stmt&>())) {
  auto g = db.lock();
  auto s = g->prepare(sql);
  if (!s.ok()) return std::move(s).take_error();
  auto more = s->step();
  if (!more.ok()) return std::move(more).take_error();
  if (!*more) return err("no row");
  return map(*s);
}

TEST(ReportRowMapping, Shares) {
  auto db = memory_db();
  struct Case {
    const char* grand_total;
    double percentage;
  };
  // The row's total is 30 seconds. A grand total of 120 gives 25.0 and 0 gives 0.0. NULL and the
  // text '120' both fail the integer read, so 30 becomes the divisor and the share is 100.0.
  const Case top_apps[] = {
      {"120", 25.0},
      {"0", 0.0},
      {"NULL", 100.0},  // unreadable: the row's own total stands in
      {"'120'", 100.0},
  };
  for (const auto& c : top_apps) {
    auto a = map_first(*db, fmt::format("SELECT 'a', 'p', 'd', NULL, 30, {}", c.grand_total), map_top_app_row);
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a->percentage, c.percentage) << c.grand_total;
    EXPECT_EQ(a->total_seconds, 30u);
  }

  // 100 category seconds against each passed total: 200 gives 50.0, while 0 and -5 give 0.0
  // because share_percent needs a positive total.
  for (auto [total, expected] : {std::pair<std::int64_t, double>{200, 50.0}, {0, 0.0}, {-5, 0.0}}) {
    // The structured binding is copied into an init capture because capturing it by name directly
    // is not allowed before C++20.
    auto c = map_first(*db, "SELECT 'cat_dev', '开发', '#22C55E', 100",
                       [total = total](const Stmt& s) { return map_category_breakdown_row(s, total); });
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(c->percentage, expected) << total;
  }
}

TEST(ReportRowMapping, ComputedFields) {
  auto db = memory_db();
  // Both days have idle time, but only the one with active seconds scores 0.7.
  auto busy = map_first(*db, "SELECT '2024-01-01', 10, 5", map_daily_breakdown_row);
  auto empty = map_first(*db, "SELECT '2024-01-02', 0, 5", map_daily_breakdown_row);
  ASSERT_TRUE(busy.ok() && empty.ok());
  EXPECT_EQ(busy->productivity_score, 0.7);
  EXPECT_EQ(empty->productivity_score, 0.0);
  EXPECT_EQ(empty->total_idle_sec, 5u);

  auto week = map_first(*db, "SELECT '07', 0", map_week_active_row);
  ASSERT_TRUE(week.ok());
  EXPECT_EQ(week->week_number, 7u);
  EXPECT_EQ(week->productivity_score, 0.7);  // whatever the active time

  // The start is stored with a blank instead of 'T' and a +02:00 offset, and comes out as
  // 08:00:00Z. The end keeps its millisecond fraction as '.250'.
  auto item = map_first(*db,
                        "SELECT 'e', '2024-05-01 10:00:00+02:00', '2024-05-01T08:00:00.250+00:00', 1, 'x.com', NULL, "
                        "'a', 'a', 'a', NULL, NULL, NULL, '/bin/a', NULL",
                        map_timeline_row);
  ASSERT_TRUE(item.ok()) << item.error();
  EXPECT_EQ(item->start, "2024-05-01T08:00:00Z");
  EXPECT_EQ(item->end, "2024-05-01T08:00:00.250Z");
  EXPECT_TRUE(item->is_idle);
  EXPECT_EQ(item->productivity_score, 0.7);
  EXPECT_EQ(item->app_info.exe_path, "/bin/a");
}

TEST(ReportRowMapping, WeekNumberText) {
  struct Case {
    const char* text;
    std::uint32_t expected;
  };
  // Accepted are plain digits, a leading '+' and the largest 32-bit value. Empty text, lone signs,
  // '-', a leading blank, trailing letters and one past the maximum all give 0.
  const Case cases[] = {
      {"07", 7},  {"52", 52}, {"+3", 3},  {"4294967295", 4294967295u},
      {"", 0},    {"+", 0},   {"-1", 0},  {"-", 0},
      {" 1", 0},  {"1a", 0},  {"4294967296", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(week_number_from_text(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ReportRowMapping, HourlyBreakdownHasEveryHour) {
  std::array<std::int64_t, 24> active{}, idle{};
  // Only hour 9 has time: 3000 seconds become 50.0 minutes and 90 seconds become 1.5. Every other
  // hour must still be present, at 0.0.
  active[9] = 3000;
  idle[9] = 90;
  auto items = hourly_breakdown_items(active, idle);
  ASSERT_EQ(items.size(), 24u);
  for (std::uint32_t h = 0; h < 24; ++h) {
    EXPECT_EQ(items[h].hour, h);
    EXPECT_EQ(items[h].active_minutes, h == 9 ? 50.0 : 0.0);
    EXPECT_EQ(items[h].idle_minutes, h == 9 ? 1.5 : 0.0);
  }
}

}  // namespace
}  // namespace dw
