/*
 * Checks the readers and mappers against a fresh in-memory database, building each row as a
 * literal SELECT so that every column's storage class is exactly that of its literal. map_first
 * prepares a query, steps once and hands the row to a mapper. Reads that fall back to the clock
 * are checked by taking clock samples before and after the read and requiring the result to lie
 * between them. One test fills the categories table and checks that collect_rows leaves out a bad
 * row with a single warning.
 */
#include "database/row_mapping.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "database/row_reader.h"
#include "database/schema.h"
#include "lib/log.h"

namespace dw {
namespace {

using namespace std::chrono;

// Each test gets its own database, so rows inserted by one test never reach another.
std::shared_ptr<Database> memory_db() {
  auto db = create_database(":memory:");
  EXPECT_TRUE(db.ok()) << db.error();
  return *db;
}

// Same nanosecond precision as the clock fallback in row_timestamp, so the before/after
// comparisons are exact.
Timestamp now_ns() { return time_point_cast<nanoseconds>(system_clock::now()); }

// Parses an expected instant; a typo in a test literal is reported as a failure.
Timestamp at(std::string_view rfc3339) {
  auto t = parse_rfc3339(rfc3339);
  EXPECT_TRUE(t.ok()) << rfc3339;
  return *t;
}

// Maps the first row of `sql` with `map`.
template <class F>
auto map_first(Database& db, const std::string& sql, F map) -> decltype(map(std::declval<const Stmt&>())) {
  // The guard stays alive until `map` returns, so prepare, step and the reads all happen under the
  // lock.
  auto g = db.lock();
  auto s = g->prepare(sql);
  if (!s.ok()) return std::move(s).take_error();
  auto more = s->step();
  if (!more.ok()) return std::move(more).take_error();
  // An empty result is an error, so a mapper is never handed a statement without a current row.
  if (!*more) return err("no row");
  return map(*s);
}

TEST(RowMapping, StoredTimestamps) {
  auto db = memory_db();
  struct Case {
    const char* stored;  // SQL literal
    std::optional<const char*> expected;  // nullopt: the time of the read
  };
  // Offsets are accepted with 'T' or a space, in lower case, and with fractional seconds. A time
  // without an offset, or any other text, reads as the time of the read.
  const Case required[] = {
      {"'2024-05-01T08:00:00+00:00'", "2024-05-01T08:00:00Z"},
      {"'2024-05-01 08:00:00+08:00'", "2024-05-01T00:00:00Z"},
      {"'2024-05-01t08:00:00.5z'", "2024-05-01T08:00:00.5Z"},
      {"'2024-05-01 08:00:00'", std::nullopt},  // datetime('now') form: no offset
      {"'yesterday'", std::nullopt},
  };
  for (const auto& c : required) {
    SCOPED_TRACE(c.stored);
    Timestamp before = now_ns();
    auto t = map_first(*db, std::string("SELECT ") + c.stored, [](const Stmt& s) { return row_timestamp(s, 0); });
    Timestamp after = now_ns();
    ASSERT_TRUE(t.ok()) << t.error();
    if (c.expected) {
      EXPECT_EQ(*t, at(*c.expected));
    } else {
      EXPECT_GE(*t, before);
      EXPECT_LE(*t, after);
    }
  }
  // NULL is not TEXT, so a required timestamp fails instead of falling back to the clock.
  EXPECT_FALSE(map_first(*db, "SELECT NULL", [](const Stmt& s) { return row_timestamp(s, 0); }).ok());
  // The overload with an explicit fallback returns that instant for an unparseable text, which
  // makes the fallback testable without the clock.
  auto injected = map_first(*db, "SELECT '2024-05-01 08:00:00'",
                            [](const Stmt& s) { return row_timestamp(s, 0, at("2000-01-01T00:00:00Z")); });
  ASSERT_TRUE(injected.ok());
  EXPECT_EQ(*injected, at("2000-01-01T00:00:00Z"));

  // On error this returns an instant no case expects, so the comparison fails visibly instead of
  // dereferencing an error.
  auto optional = [&](const char* literal) {
    auto t = map_first(*db, std::string("SELECT ") + literal, [](const Stmt& s) { return row_opt_timestamp(s, 0); });
    EXPECT_TRUE(t.ok()) << t.error();
    return t.ok() ? *t : std::optional<Timestamp>(at("1970-01-01T00:00:00Z"));
  };
  EXPECT_EQ(optional("NULL"), std::nullopt);
  // For an optional timestamp, text without an offset reads as absent rather than as the time of
  // the read.
  EXPECT_EQ(optional("'2024-05-01 08:00:00'"), std::nullopt);
  // 08:00 at -01:30 is 08:00 + 1:30 = 09:30 UTC.
  EXPECT_EQ(optional("'2024-05-01T08:00:00-01:30'"), at("2024-05-01T09:30:00Z"));
}

TEST(RowMapping, ActivityEventRows) {
  auto db = memory_db();
  Timestamp before = now_ns();
  // Column 1 has no offset, so it becomes the read time. Column 2 is 08:00 at +08:00, i.e. 00:00
  // UTC. The flag columns are 1 and 2.
  auto e = map_first(*db,
                     "SELECT 'e', '2024-05-01 08:00:00', '2024-05-01 08:00:00+08:00', 'a', NULL, 'github.com', "
                     "NULL, 1, 2",
                     map_activity_event_row);
  ASSERT_TRUE(e.ok()) << e.error();
  EXPECT_GE(e->ts_start, before);  // no offset: the time of the read
  EXPECT_EQ(e->ts_end, at("2024-05-01T00:00:00Z"));
  EXPECT_EQ(e->url_domain, "github.com");
  EXPECT_EQ(e->page_title, std::nullopt);
  EXPECT_TRUE(e->input_active);
  EXPECT_FALSE(e->idle);  // 2 is not a stored "true"
  // A NULL in app_id (column 3, required text) fails the whole row even though the timestamp
  // columns still parse.
  EXPECT_FALSE(map_first(*db, "SELECT 'e', 'x', 'x', NULL, NULL, NULL, NULL, 1, 0", map_activity_event_row).ok());
}

TEST(RowMapping, ClassificationRows) {
  auto db = memory_db();
  struct RuleCase {
    const char* select;
    MatchType match_type;
    const char* category;
  };
  // Each case gives the select list, the expected match type and the expected category_id after
  // NULL becomes "".
  const RuleCase rules[] = {
      {"'r', 'domain', 'p', 'cat_dev', 0.5, 1", MatchType::domain, "cat_dev"},
      {"'r', 'title', 'p', 'cat_dev', 0.5, 1", MatchType::title, "cat_dev"},
      // Names are exact: another letter case, or an unknown name, falls back.
      {"'r', 'Domain', 'p', 'cat_dev', 0.5, 1", MatchType::process, "cat_dev"},
      {"'r', 'url', 'p', NULL, 0.5, 1", MatchType::process, ""},
  };
  for (const auto& c : rules) {
    SCOPED_TRACE(c.select);
    auto r = map_first(*db, std::string("SELECT ") + c.select, map_rule_row);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->match_type, c.match_type);
    EXPECT_EQ(r->category_id, c.category);
  }
  // A score stored as INTEGER 1 reads as 1.0 through row_real, and an enabled value of 2 reads as
  // false.
  auto disabled = map_first(*db, "SELECT 'r', 'process', 'p', 'c', 1, 2", map_rule_row);
  ASSERT_TRUE(disabled.ok());
  EXPECT_FALSE(disabled->enabled);
  EXPECT_EQ(disabled->productivity_score, 1.0);

  // The focus rule keeps match_type as raw text with no case folding or enum lookup.
  auto focus = map_first(*db, "SELECT 'r', 'p', 'Domain', 1", map_focus_rule_row);
  ASSERT_TRUE(focus.ok());
  EXPECT_EQ(focus->match_type, "Domain");
  EXPECT_TRUE(focus->is_whitelist);
  EXPECT_FALSE(map_first(*db, "SELECT 'r', 'p', 'process', 2", map_focus_rule_row)->is_whitelist);

  auto app = map_first(*db, "SELECT 'a', 'code', 'Code', NULL, NULL, NULL, '/usr/bin/code', NULL", map_app_row);
  ASSERT_TRUE(app.ok());
  EXPECT_EQ(app->exe_path, "/usr/bin/code");
  EXPECT_EQ(app->icon_path, std::nullopt);

  // The SUM column 90 passes through non_negative unchanged, and an unparseable last_used reads as
  // absent.
  auto detected = map_first(*db, "SELECT 'a', 'p', 'd', NULL, 'other', 90, 'not a time'", map_detected_app_row);
  ASSERT_TRUE(detected.ok());
  EXPECT_EQ(detected->total_time_sec, 90u);
  EXPECT_EQ(detected->last_used, std::nullopt);
}

// Row 'b' stores is_custom as the text 'yes', which fails row_small_int, so collect_rows leaves it
// out and logs it once. Rows 'a' and 'c' survive.
TEST(RowMapping, CategoryListLeavesOutUnreadableRows) {
  auto db = memory_db();
  auto g = db->lock();
  ASSERT_TRUE(g->exec("DELETE FROM rules; DELETE FROM categories;"
                      "INSERT INTO categories VALUES ('a', 'A', '#1', 1, NULL, NULL, 0, 0);"
                      "INSERT INTO categories VALUES ('b', 'B', '#2', 0.5, 'i', 'd', 'yes', 1);"
                      "INSERT INTO categories VALUES ('c', 'C', '#3', 0.5, NULL, NULL, 2, 2);")
                  .ok());
  // rowid is appended as column 8 for the log. The mapper reads only columns 0 to 7, so the extra
  // column is ignored.
  auto s = g->prepare(
      "SELECT category_id, name, color, score_default, icon, description, is_custom, sort_order, rowid "
      "FROM categories ORDER BY sort_order");
  ASSERT_TRUE(s.ok());
  // Clears the process-wide memory of named rows, so a row named in an earlier run is logged again
  // here instead of being silently skipped.
  forget_skipped_rows();
  log::Capture capture(log::Level::Warn);
  auto list = collect_rows(*s, map_category_row, RowSource("categories", RowidColumn{8}));
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].category_id, "a");
  // ORDER BY sort_order puts 'a' (0) first and 'c' (2) second once 'b' (1) is gone.
  EXPECT_EQ((*list)[0].score_default, 1.0);  // stored as INTEGER
  EXPECT_EQ((*list)[1].category_id, "c");
  EXPECT_FALSE((*list)[1].is_custom);  // 2 is not a stored "true"
  ASSERT_EQ(capture.lines().size(), 1u);
  // The key and rowid appear in the form key_literal gives them: text quoted, and the rowid of the
  // second insert as 2.
  EXPECT_EQ(capture.lines()[0],
            "WARN [dayweaver_lib::database] skipped an unreadable row of categories (category_id 'b', rowid 2): "
            "invalid column type Text at index: 6, name: is_custom");
}

TEST(RowMapping, GoalRows) {
  auto db = memory_db();
  struct Case {
    const char* goal_type;
    GoalType expected;
  };
  // Exact names map to their type. An unknown name or another letter case reads as daily_focus.
  const Case cases[] = {
      {"daily_active", GoalType::daily_active},
      {"efficiency", GoalType::efficiency},
      {"weekly_focus", GoalType::daily_focus},
      {"Daily_Active", GoalType::daily_focus},
  };
  for (const auto& c : cases) {
    // is_limit is 1 (true) and enabled is 0 (false). The two timestamps use the +00:00 and Z forms
    // of an offset.
    auto g = map_first(*db,
                       fmt::format("SELECT 'g', '{}', 'n', 3600, 'seconds', NULL, 1, 0, "
                                   "'2024-01-01T00:00:00+00:00', '2024-01-02T00:00:00Z'",
                                   c.goal_type),
                       map_goal_row);
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_EQ(g->goal_type, c.expected) << c.goal_type;
    EXPECT_TRUE(g->is_limit);
    EXPECT_FALSE(g->enabled);
    EXPECT_EQ(g->updated_at, at("2024-01-02T00:00:00Z"));
  }

  // A NULL id reads as absent, and the slash-separated completed_at does not parse, so it reads as
  // absent too.
  auto p = map_first(*db, "SELECT NULL, 'g', '2024-01-01', 10, 20, 1, '2024/01/01 10:00'", map_goal_progress_row);
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p->id, std::nullopt);
  EXPECT_TRUE(p->completed);
  EXPECT_EQ(p->completed_at, std::nullopt);
}

TEST(RowMapping, GamificationRows) {
  auto db = memory_db();
  struct TierCase {
    const char* tier;
    std::optional<CheckInTier> expected;
  };
  // Only the exact lower-case tier name is recognized. NULL, unknown names and other letter cases
  // all give no tier.
  const TierCase tiers[] = {
      {"'perfect'", CheckInTier::perfect},
      {"NULL", std::nullopt},
      {"'gold'", std::nullopt},
      {"'Basic'", std::nullopt},
  };
  for (const auto& c : tiers) {
    SCOPED_TRACE(c.tier);
    Timestamp before = now_ns();
    // is_valid is 2 (false) and is_makeup is 1 (true). created_at is 'garbage', so it becomes the
    // read time. bonus_multiplier is NULL.
    auto ci = map_first(*db,
                        fmt::format("SELECT '2024-01-01', 3600, 1800, 0.5, 2, 1, 'garbage', {}, 10, NULL, 20", c.tier),
                        map_check_in_row);
    ASSERT_TRUE(ci.ok()) << ci.error();
    EXPECT_EQ(ci->tier, c.expected);
    EXPECT_FALSE(ci->is_valid);  // 2 is not a stored "true"
    EXPECT_TRUE(ci->is_makeup);
    EXPECT_GE(ci->created_at, before);  // unparseable: the time of the read
    EXPECT_EQ(ci->base_points, 10);
    EXPECT_EQ(ci->bonus_multiplier, std::nullopt);
  }
  // 3000000000 exceeds the 32-bit range of base_points, so the whole row fails.
  EXPECT_FALSE(
      map_first(*db, "SELECT '2024-01-01', 1, 1, 0.5, 1, 0, 'x', NULL, 3000000000, NULL, NULL", map_check_in_row)
          .ok());

  struct RewardCase {
    const char* stored;
    std::vector<std::int32_t> expected;
  };
  // Only a JSON array of integers is accepted, with whitespace around it. A string element, a
  // fraction, an object or trailing text all give an empty list.
  const RewardCase rewards[] = {
      {"'[1,7]'", {1, 7}},
      {"' [30] '", {30}},
      {"NULL", {}},
      {"'[1,\"7\"]'", {}},
      {"'[1.5]'", {}},
      {"'{}'", {}},
      {"'[1] x'", {}},
  };
  for (const auto& c : rewards) {
    SCOPED_TRACE(c.stored);
    auto s = map_first(*db, fmt::format("SELECT 's', '2024-01-01', NULL, 3, 1, {}", c.stored), map_streak_row);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->rewards_claimed, c.expected);
  }

  // 'master' is expected to read as the beginner category, and 'streak' maps to its condition
  // type.
  auto a = map_first(*db,
                     "SELECT 'a', 'n', 'd', 'i', 'master', 'streak', 'm', 7, 50, 'epic', 1, '2024-01-01', NULL",
                     map_achievement_row);
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(a->category, AchievementCategory::beginner);
  EXPECT_EQ(a->condition_type, ConditionType::streak);
  EXPECT_EQ(a->start_date, "2024-01-01");
  EXPECT_TRUE(a->hidden);
}

TEST(RowMapping, FocusRows) {
  auto db = memory_db();
  struct Case {
    const char* select;
    std::uint64_t actual;
    double rate;
  };
  // Traced from the start at 10:00. Ending at 10:30 gives 1800 s, which reaches 1.0 against 1500.
  // Ending at 10:15 gives 900 s, i.e. 0.5 of 1800. A target of 0 gives rate 0. An active session
  // with no end, or an end at 09:00, gives 0 s.
  const Case cases[] = {
      {"'s', '2024-01-01T10:00:00+00:00', 1500, 'completed', '2024-01-01T10:30:00+00:00', 2", 1800, 1.0},
      {"'s', '2024-01-01T10:00:00+00:00', 1800, 'completed', '2024-01-01T10:15:00+00:00', 2", 900, 0.5},
      {"'s', '2024-01-01T10:00:00+00:00', 0, 'completed', '2024-01-01T10:30:00+00:00', 2", 1800, 0.0},
      {"'s', '2024-01-01T10:00:00+00:00', 1500, 'active', NULL, 2", 0, 0.0},
      {"'s', '2024-01-01T10:00:00+00:00', 1500, 'cancelled', '2024-01-01T09:00:00+00:00', 2", 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.select);
    auto h = map_first(*db, std::string("SELECT ") + c.select, map_focus_history_row);
    ASSERT_TRUE(h.ok()) << h.error();
    EXPECT_EQ(h->actual_sec, c.actual);
    EXPECT_EQ(h->focus_rate, c.rate);
    EXPECT_EQ(h->interruption_count, 2u);
    EXPECT_EQ(h->started_at, "2024-01-01T10:00:00+00:00");  // kept as stored
  }

  // seen is true for any nonzero value, so 2 counts like 1.
  for (auto [stored, seen] : {std::pair{"0", false}, {"1", true}, {"2", true}}) {
    auto m = map_first(*db, fmt::format("SELECT 'm', 'focus_25min', 'x', {}, 'y'", stored), map_milestone_event_row);
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(m->seen, seen) << stored;
    EXPECT_EQ(m->triggered_at, "x");
  }
}

TEST(RowMapping, IntegerPairs) {
  auto db = memory_db();
  struct Case {
    const char* select;
    std::optional<std::pair<std::int64_t, std::int64_t>> expected;
  };
  // strftime('%s') returns the text '1704067200', and '-5' is accepted as text. NULL, a decimal
  // point and a leading space all fail.
  const Case cases[] = {
      {"strftime('%s', '2024-01-01T00:00:00'), 86400", std::pair<std::int64_t, std::int64_t>{1704067200, 86400}},
      {"'-5', 0", std::pair<std::int64_t, std::int64_t>{-5, 0}},
      {"NULL, 1", std::nullopt},
      {"'1.5', 1", std::nullopt},
      {"1, ' 2'", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.select);
    auto p = map_first(*db, std::string("SELECT ") + c.select, map_integer_pair_row);
    // A failed read becomes nullopt, so success and failure are compared in one step.
    EXPECT_EQ(p.ok() ? std::optional(*p) : std::nullopt, c.expected);
  }
}

}  // namespace
}  // namespace dw
