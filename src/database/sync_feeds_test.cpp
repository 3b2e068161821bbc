/*
 * Drives the upload feeds through the data-commands fixture and compares what the commands return.
 * The tests cover the exact JSON of each record, which rows a feed leaves out, how since is
 * compared, and how events are paged by afterId and limit. They also check the query plan of each
 * paged read statement, the once-per-run logging of unreadable rows, argument and database errors,
 * and icon data URLs. SetUp empties rules, categories and protection shields, so every expected
 * list holds only the rows a test writes itself.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "commands/data_test_fixture.h"
#include "core/time.h"
#include "database/row_reader.h"
#include "database/sync_feeds.h"
#include "lib/log.h"

namespace dw {
namespace {

class Feeds : public testing::DataCommandsTest {
 protected:
  void SetUp() override {
    DataCommandsTest::SetUp();
    // Without this, any rows already in these tables would show up in the exact JSON compared
    // below.
    exec("DELETE FROM rules; DELETE FROM categories; DELETE FROM protection_shields");
  }
};

TEST_F(Feeds, RecordsWithExactKeysAndReadingRules) {
  // Several rows here can't be read and must be missing from the answers: the heatmap rows with
  // hour 'x' and with active_sec 12.5, the check-in with is_valid 'x', and the achievement whose
  // progress is 4294967296.
  exec(R"sql(
    INSERT INTO categories VALUES ('c2', 'B', '#2', 1, NULL, 'd', 1, 5), ('c1', 'A', '#1', 0.5, 'i', NULL, 2, 5);
    INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled)
      VALUES ('r1', 'Domain', 'x.com', NULL, 1, 2), ('r2', 'title', 'T', 'c1', -0.5, 1);
    INSERT INTO apps (app_id, process_name, display_name) VALUES ('a', 'a.exe', 'A');
    INSERT INTO activity_events (id, ts_start, ts_end, app_id, window_title_hash, url_domain, input_active, idle, page_title)
      VALUES ('e1', '2024-05-01T10:00:00+02:00', '2024-05-01 10:00:00.5+00:00', 'a', 'h', NULL, 1, 0, 'P');
    INSERT INTO daily_agg VALUES ('2024-05-01', 10, 2, 3, 4, NULL, 'stored text');
    INSERT INTO heatmap_hourly VALUES ('2024-05-01', 9, 10, 0, 1), ('2024-05-01', 'x', 1, 1, 1),
      ('2024-05-02', 1, 12.5, 1, 1);
    INSERT INTO check_ins VALUES ('2024-05-01', 10, 5, 1, 1, 0, '2024-05-01T08:00:00+00:00', 'gold', 3, 1, 4),
      ('2024-05-02', 1, 1, 1, 'x', 0, 'x', NULL, NULL, NULL, NULL);
    INSERT INTO user_achievements VALUES ('ach', '2024-05-01T08:00:00.123+00:00', 7, 1),
      ('big', '2024-05-01T08:00:00+00:00', 4294967296, 0);
    INSERT INTO point_logs VALUES ('p1', 'Achievement', 5, 'd', '2024-05-01T08:00:00+00:00'),
      ('p2', 'share', 1, NULL, '2024-05-01T09:00:00+00:00');
    INSERT INTO streaks VALUES ('s1', '2024-05-01', NULL, 3, 1, '[7,14]'), ('s2', '2024-05-02', '2024-05-03', 2, 0, '[1,"a"]'),
      ('s3', '2024-05-03', NULL, 1, 0, NULL);
    INSERT INTO goal_progress VALUES (NULL, 'g', '2024-05-01', 5, 10, 1, 'not a time'),
      ('g_2024-05-02', 'g', '2024-05-02', 1, 10, 0, '2024-05-02T10:00:00+00:00');
    INSERT INTO shield_usage VALUES ('2024-05-01', 'whatever form');
  )sql");
  struct Case {
    const char* command;
    const char* want;
  };
  // The whole JSON text is compared, so key names, key order, nulls and 1 against 1.0 all count.
  // Categories tie on sort_order 5, so name puts A first. The event start with +02:00 is sent as
  // 08:00Z, and the end with a space and .5 as 10:00:00.500Z. The goal_progress row with a NULL id
  // has no "id" key.
  const Case cases[] = {
      {"get_all_categories",
       R"([{"categoryId":"c1","name":"A","color":"#1","scoreDefault":0.5,"icon":"i","description":null,"isCustom":false,"sortOrder":5},)"
       R"({"categoryId":"c2","name":"B","color":"#2","scoreDefault":1.0,"icon":null,"description":"d","isCustom":true,"sortOrder":5}])"},
      {"get_all_rules",
       R"([{"ruleId":"r1","matchType":"process","pattern":"x.com","categoryId":"","productivityScore":1.0,"enabled":false},)"
       R"({"ruleId":"r2","matchType":"title","pattern":"T","categoryId":"c1","productivityScore":-0.5,"enabled":true}])"},
      {"get_all_apps",
       R"([{"appId":"a","processName":"a.exe","displayName":"A","iconPath":null,"iconData":null,"bundleId":null,)"
       R"("bundlePath":null,"exePath":null,"desktopId":null}])"},
      {"get_events_since",
       R"([{"id":"e1","tsStart":"2024-05-01T08:00:00Z","tsEnd":"2024-05-01T10:00:00.500Z","appId":"a",)"
       R"("windowTitleHash":"h","urlDomain":null,"pageTitle":"P","inputActive":true,"idle":false}])"},
      {"get_all_daily_aggs",
       R"([{"date":"2024-05-01","totalActiveSec":10,"totalIdleSec":2,"focusSec":3,"scoreSum":4.0,"topAppIds":null,"updatedAt":"stored text"}])"},
      {"get_all_heatmap_hourly", R"([{"date":"2024-05-01","hour":9,"activeSec":10,"idleSec":0,"scoreAvg":1.0}])"},
      {"get_all_check_ins",
       R"([{"date":"2024-05-01","activeSec":10,"focusSec":5,"efficiency":1.0,"isValid":true,"isMakeup":false,)"
       R"("createdAt":"2024-05-01T08:00:00Z","tier":null,"basePoints":3,"bonusMultiplier":1.0,"totalPoints":4}])"},
      {"get_all_user_achievements",
       R"([{"achievementId":"ach","unlockedAt":"2024-05-01T08:00:00.123Z","progress":7,"notified":true}])"},
      {"get_point_logs_since",
       R"([{"logId":"p1","source":"check_in","points":5,"description":"d","createdAt":"2024-05-01T08:00:00Z"},)"
       R"({"logId":"p2","source":"share","points":1,"description":"","createdAt":"2024-05-01T09:00:00Z"}])"},
      {"get_all_streaks",
       R"([{"streakId":"s1","startDate":"2024-05-01","endDate":null,"length":3,"isCurrent":true,"rewardsClaimed":[7,14]},)"
       R"({"streakId":"s2","startDate":"2024-05-02","endDate":"2024-05-03","length":2,"isCurrent":false,"rewardsClaimed":[]},)"
       R"({"streakId":"s3","startDate":"2024-05-03","endDate":null,"length":1,"isCurrent":false,"rewardsClaimed":[]}])"},
      {"get_goal_progress_since",
       R"([{"goalId":"g","date":"2024-05-01","currentValue":5,"targetValue":10,"completed":true,"completedAt":null},)"
       R"({"id":"g_2024-05-02","goalId":"g","date":"2024-05-02","currentValue":1,"targetValue":10,"completed":false,)"
       R"("completedAt":"2024-05-02T10:00:00Z"}])"},
      {"get_all_shield_usage", R"([{"date":"2024-05-01","usedAt":"whatever form"}])"},
  };
  for (const auto& c : cases) {
    // The events feed answers in parts only.
    const bool events = std::string_view(c.command) == "get_events_since";
    // Requests to the other feeds pass no arguments, so since is absent and each table is read
    // whole.
    EXPECT_EQ(ok(c.command, events ? R"({"limit":100})" : "{}"), c.want) << c.command;
  }
}

TEST_F(Feeds, UnreadableTimeIsSentAsTheTimeOfTheCall) {
  exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('a', 'a', 'a');"
       "INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES ('e', 'nope', 'nope', 'a')");
  auto before = std::chrono::system_clock::now();
  // Only a lower bound is checked, since the time of the call is taken inside the command.
  auto r = call("get_events_since", R"({"limit":1})");
  ASSERT_TRUE(r.ok());
  // The event's start text 'nope' can't be parsed, yet the row is still sent rather than left out.
  auto sent = parse_rfc3339((*r)[0]["tsStart"].get<std::string>());
  ASSERT_TRUE(sent.ok());
  EXPECT_GE(*sent, before - std::chrono::seconds(1));
}

TEST_F(Feeds, SinceSelectsByTextComparison) {
  exec(R"sql(
    INSERT INTO apps (app_id, process_name, display_name) VALUES ('a', 'a', 'a');
    INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES
      ('e1', '2024-05-01T09:00:00+00:00', '2024-05-01T09:00:00+00:00', 'a'),
      ('e2', '2024-05-01T10:00:00+00:00', '2024-05-01T12:00:00+00:00', 'a'),
      ('e3', '', '', 'a'), ('e4', 'abc', 'abc', 'a');
    INSERT INTO daily_agg (date, updated_at) VALUES ('d1', '2024-05-01T10:00:00Z'), ('d2', '2024-05-02T10:00:00Z'), ('d3', '');
    INSERT INTO heatmap_hourly (date, hour) VALUES ('2024-05-01', 0), ('2024-05-02', 0), ('2024-05-03', 1);
    INSERT INTO point_logs VALUES ('p1', 'share', 1, 'd', '2026-04-23T10:00:00+00:00'), ('p2', 'share', 1, 'd', '2026-04-23T10:00:01+00:00');
    INSERT INTO goal_progress (id, goal_id, date, target_value) VALUES
      ('x1', 'g', '2026-04-22', 1), ('x2', 'g', '2026-04-23', 1), ('x3', 'g', '2026-04-24', 1), ('x4', 'h', '2026-04-25', 1);
  )sql");
  struct Case {
    const char* command;
    const char* args;
    const char* key;  // the key whose values are listed
    const char* want;
  };
  // Comparison is byte by byte on text: '' sorts first, then the dates, then 'abc'. A strict >
  // leaves out a row equal to since. '+' sorts before '.', so '…10:00:00+00:00' is before
  // '…10:00:00.000Z', which drops e2 and p1. The heatmap takes date(): 23:30 at -02:00 is
  // 2024-05-02 UTC, and '' or 'abc' gives no date, so no rows. A goal date '2026-04-23' is a
  // prefix of the longer since, so it sorts before it.
  const Case cases[] = {
      {"get_events_since", R"({"limit":9})", "id", "e3,e1,e2,e4"},
      {"get_events_since", R"({"since":null,"limit":9})", "id", "e3,e1,e2,e4"},
      {"get_events_since", R"({"since":"","limit":9})", "id", "e1,e2,e4"},
      {"get_events_since", R"({"since":"abc","limit":9})", "id", ""},
      {"get_events_since", R"({"since":"2024-05-01T10:00:00.000Z","limit":9})", "id", "e4"},
      {"get_events_since", R"({"since":"2024-05-01T09:59:59Z","limit":9})", "id", "e2,e4"},
      {"get_daily_aggs_since", R"({"since":"2024-05-01T10:00:00Z"})", "date", "d2"},
      {"get_daily_aggs_since", R"({"since":""})", "date", "d1,d2"},
      {"get_heatmap_hourly_since", R"({"since":"2024-05-01T23:30:00-02:00"})", "date", "2024-05-02,2024-05-03"},
      {"get_heatmap_hourly_since", R"({"since":"2024-05-02"})", "date", "2024-05-02,2024-05-03"},
      {"get_heatmap_hourly_since", R"({"since":""})", "date", ""},
      {"get_heatmap_hourly_since", R"({"since":"abc"})", "date", ""},
      {"get_heatmap_hourly_since", "{}", "date", "2024-05-01,2024-05-02,2024-05-03"},
      {"get_point_logs_since", R"({"since":"2026-04-23T10:00:00.000Z"})", "logId", "p2"},
      {"get_point_logs_since", R"({"since":"2026-04-23T09:59:59Z"})", "logId", "p1,p2"},
      {"get_goal_progress_since", R"({"since":"2026-04-23T10:00:00.000Z"})", "id", "x3,x4"},
      {"get_goal_progress_since", R"({"since":"2026-04-23"})", "id", "x3,x4"},
      {"get_goal_progress_since", "{}", "id", "x1,x2,x3,x4"},
  };
  for (const auto& c : cases) {
    auto r = call(c.command, c.args);
    ASSERT_TRUE(r.ok()) << c.command << " " << c.args << ": " << r.error();
    std::string got;
    // The listed values are joined with commas in the order the feed returned them.
    for (const auto& item : *r) got += (got.empty() ? "" : ",") + item[c.key].get<std::string>();
    EXPECT_EQ(got, c.want) << c.command << " " << c.args;
  }
}

TEST_F(Feeds, EventsReadInPartsMeetEveryEventOnce) {
  // Equal starts (e2, e3) and rows written in another order than their starts.
  exec(R"sql(
    INSERT INTO apps (app_id, process_name, display_name) VALUES ('a', 'a', 'a');
    INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES
      ('e5', '2024-05-01T12:00:00+00:00', '2024-05-01T12:00:00+00:00', 'a'),
      ('e3', '2024-05-01T10:00:00+00:00', '2024-05-01T10:00:00+00:00', 'a'),
      ('e1', '2024-05-01T08:00:00+00:00', '2024-05-01T08:00:00+00:00', 'a'),
      ('e2', '2024-05-01T10:00:00+00:00', '2024-05-01T10:00:00+00:00', 'a'),
      ('e4', '2024-05-01T11:00:00+00:00', '2024-05-01T11:00:00+00:00', 'a');
  )sql");
  auto ids = [&](const std::string& args) {
    auto r = call("get_events_since", args);
    EXPECT_TRUE(r.ok()) << args << ": " << r.error();
    std::string got;
    if (r.ok()) for (const auto& item : *r) got += (got.empty() ? "" : ",") + item["id"].get<std::string>();
    return got;
  };
  struct Case {
    const char* args;
    const char* want;
  };
  // After e3 the read takes the rest of the 10:00 starts (e2, row id 4 > 2), then the later ones.
  // With since at 10:00 and afterId e1, e1's 08:00 start does not sort after since, so since alone
  // bounds the read and both 10:00 events are left out.
  const Case cases[] = {
      {R"({"since":null,"limit":2})", "e1,e3"},
      {R"({"since":null,"limit":2,"afterId":"e3"})", "e2,e4"},
      {R"({"since":null,"limit":2,"afterId":"e4"})", "e5"},
      {R"({"since":null,"limit":2,"afterId":"e5"})", ""},
      {R"({"since":"2024-05-01T09:00:00+00:00","limit":10})", "e3,e2,e4,e5"},
      {R"({"since":"2024-05-01T10:00:00+00:00","limit":10,"afterId":"e1"})", "e4,e5"},
      // The place is past since: the rest of its equal starts, then the later ones.
      {R"({"since":"2024-05-01T09:00:00+00:00","limit":10,"afterId":"e3"})", "e2,e4,e5"},
      {R"({"since":"2024-05-01T09:00:00+00:00","limit":1,"afterId":"e2"})", "e4"},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(c.args), c.want) << c.args;
  // Parts of any size put together are the whole feed.
  for (int size = 1; size <= 5; ++size) {
    std::string all, after;
    // The loop is capped at ten parts, so a feed that keeps repeating its last event still ends
    // the test.
    for (int guard = 0; guard < 10; ++guard) {
      std::string part = ids(after.empty() ? fmt::format(R"({{"limit":{}}})", size)
                                           : fmt::format(R"({{"limit":{},"afterId":"{}"}})", size, after));
      if (part.empty()) break;
      all += (all.empty() ? "" : ",") + part;
      // The next part continues after the last id of this one, or after the only id when the part
      // holds one.
      after = part.substr(part.rfind(',') == std::string::npos ? 0 : part.rfind(',') + 1);
    }
    EXPECT_EQ(all, "e1,e3,e2,e4,e5") << size;
  }
  // A vanished anchor fails the call instead of restarting from the beginning, which would send
  // events twice.
  EXPECT_EQ(error("get_events_since", R"({"limit":2,"afterId":"gone"})"),
            "获取活动事件失败: the event gone to continue after no longer exists");
  // limit is checked by argument parsing, and 0 falls outside the accepted range.
  EXPECT_EQ(error("get_events_since", R"({"limit":0})"),
            "invalid args `limit` for command `get_events_since`: invalid value: integer `0`, expected a count from 1 "
            "to 100000");
  EXPECT_NE(error("get_events_since", R"({"afterId":"e1"})").find("missing required key limit"), std::string::npos);
}

// Every statement of a paged read seeks on the start index in the feed's
// order: none sorts the table, and with since and a place the read starts at
// the later of the two. Where the column is declared NOT NULL there is no
// NULL to seek past, and the rows after a NULL start are the index from its
// start.
TEST_F(Feeds, PagedEventReadsSeekOnTheStartIndex) {
  // One value of each storage class, kept as stored, for building places without inserting any
  // events.
  std::vector<StoredValue> starts;
  {
    auto g = db_->lock();
    auto s = g->prepare("SELECT NULL, '2024-05-01T10:00:00+00:00', X'00'");
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(*s->step());
    for (int c = 0; c < 3; ++c) starts.push_back(s->col_value(c));
  }
  // The row id 7 only has to be bound. The plans depend on the statements, not on the table's
  // contents.
  const EventPosition null_start{starts[0], 7}, text_start{starts[1], 7}, blob_start{starts[2], 7};
  const std::string scan = "SCAN activity_events USING INDEX idx_events_ts_start";
  // A statement that needed a sort would add a temp B-tree line to its plan, so matching these
  // strings exactly rules out sorting.
  const std::string after = "SEARCH activity_events USING INDEX idx_events_ts_start (ts_start>?)";
  const std::string same = "SEARCH activity_events USING INDEX idx_events_ts_start (ts_start=? AND rowid>?)";
  const std::string early = "2024-01-01", late = "2024-06-01";
  // Each case runs against both declarations of ts_start, since the plan for the rows after a NULL
  // start differs between them.
  for (const bool nullable : {false, true}) {
    if (nullable) {
      // The table as a repair tool may rebuild it, without NOT NULL.
      redeclare_events_column("ts_start TEXT NOT NULL", "ts_start TEXT");
    }
    struct Case {
      const char* name;
      std::optional<std::string> since;
      std::optional<EventPosition> at;
      std::vector<std::string> plans;
      std::string first_where;  // the first statement's condition
    };
    // A blob start sorts after any text, so the place wins even over the late since. A NULL start
    // never sorts after text, so since wins over a NULL place. With a text start, the later of
    // since and the place decides which segments are run.
    const Case cases[] = {
        {"from the start", std::nullopt, std::nullopt, {scan}, "ORDER BY"},
        {"since", early, std::nullopt, {after}, "WHERE ts_start > ?1"},
        {"after a text start", std::nullopt, text_start, {same, after}, "WHERE ts_start IS ?1 AND rowid > ?2"},
        {"after a NULL start", std::nullopt, null_start, {same, nullable ? after : scan},
         "WHERE ts_start IS ?1 AND rowid > ?2"},
        {"after a blob start", std::nullopt, blob_start, {same, after}, "WHERE ts_start IS ?1 AND rowid > ?2"},
        {"since after the place", late, text_start, {after}, "WHERE ts_start > ?1"},
        {"since after a NULL place", early, null_start, {after}, "WHERE ts_start > ?1"},
        {"the place after since", early, text_start, {same, after}, "WHERE ts_start IS ?1 AND rowid > ?2"},
        {"a blob place after since", late, blob_start, {same, after}, "WHERE ts_start IS ?1 AND rowid > ?2"},
    };
    for (const auto& c : cases) {
      const auto statements = event_read_statements(c.since, c.at);
      std::vector<std::string> plans;
      for (const auto& sql : statements) {
        auto g = db_->lock();
        // Column 3 of EXPLAIN QUERY PLAN is the detail text. A plan with several lines is joined
        // with "; ".
        auto plan = g->prepare("EXPLAIN QUERY PLAN " + sql);
        ASSERT_TRUE(plan.ok()) << plan.error();
        std::string detail;
        while (*plan->step()) detail += (detail.empty() ? "" : "; ") + plan->col_text(3);
        plans.push_back(detail);
      }
      EXPECT_EQ(plans, c.plans) << c.name << (nullable ? ", nullable column" : "");
      ASSERT_FALSE(statements.empty()) << c.name;
      // Only the first statement's condition is checked, which tells whether the read begins from
      // the place or from since.
      EXPECT_NE(statements[0].find(c.first_where), std::string::npos) << c.name << ": " << statements[0];
    }
  }
}

// An unreadable event is named in the log the first time a read meets it and
// never again in the run, however many parts and loops read past it.
TEST_F(Feeds, EachUnreadableEventIsLoggedOnceARun) {
  // One start is text that is not valid UTF-8 and the other is a blob, so each fails to map in its
  // own way.
  exec(R"sql(
    INSERT INTO apps (app_id, process_name, display_name) VALUES ('a', 'a', 'a');
    INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES
      ('e1', '2024-05-01T08:00:00+00:00', '2024-05-01T08:00:00+00:00', 'a'),
      ('bad-text', CAST(X'32303234FF' AS TEXT), '2024-05-01T09:00:00+00:00', 'a'),
      ('e2', '2024-05-01T10:00:00+00:00', '2024-05-01T10:00:00+00:00', 'a'),
      ('bad-blob', X'00', '2024-05-01T11:00:00+00:00', 'a');
  )sql");
  // The skip memory lasts the whole run, so it is cleared here, or rows noted by an earlier test
  // would hide these warnings.
  forget_skipped_rows();
  log::Capture capture(log::Level::Warn);
  for (int loop = 0; loop < 2; ++loop) {
    // In parts of one event each, so every part reads past the unreadable rows again.
    Json after = nullptr;
    for (int part = 0; part < 10; ++part) {
      // A maxBytes of 1 holds one event per part, so every part reads past the unreadable rows
      // again.
      auto r = call_json("get_events_upload_part", Json{{"since", nullptr}, {"afterId", after}, {"maxBytes", 1}});
      ASSERT_TRUE(r.ok()) << r.error();
      if (!(*r)["more"].get<bool>()) break;
      after = (*r)["lastId"];
    }
    for (const char* args : {R"({"limit":5})", R"({"limit":1,"afterId":"e1"})"}) {
      auto r = call("get_events_since", args);
      ASSERT_TRUE(r.ok()) << r.error();
      // With limit 1 after e1, the unreadable row is read past and e2 still fills the part.
      EXPECT_EQ(r->back()["id"], "e2") << args;
    }
  }
  // Two loops of several parts and reads each still give exactly one warning per unreadable row.
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{
                "WARN [dayweaver_lib::database] skipped an unreadable row of activity_events (id 'bad-text', rowid 2): "
                "invalid UTF-8 text at index: 1",
                "WARN [dayweaver_lib::database] skipped an unreadable row of activity_events (id 'bad-blob', rowid 4): "
                "invalid column type Blob at index: 1, name: ts_start"}));
}

TEST_F(Feeds, ArgumentAndDatabaseErrors) {
  // since must be a string or null. A number is rejected before the database is touched.
  EXPECT_EQ(error("get_events_since", R"({"since":5})"),
            "invalid args `since` for command `get_events_since`: invalid type: integer `5`, expected a string");
  // With the tables dropped, preparing the statement fails, and the error carries SQLite's
  // message.
  exec("DROP TABLE shield_usage; DROP TABLE heatmap_hourly");
  EXPECT_EQ(error("get_all_shield_usage"), "获取保护卡使用记录失败: no such table: shield_usage");
  EXPECT_EQ(error("get_heatmap_hourly_since", R"({"since":"2024-01-01"})"),
            "获取热力图数据失败: no such table: heatmap_hourly");
  // An empty table is not an error: the feed returns an empty list.
  EXPECT_EQ(ok("get_point_logs_since"), "[]");
}

TEST_F(Feeds, AppIconsAreEmbeddedAsDataUrls) {
  const auto icon = dir_ / "icon.png";
  const auto empty = dir_ / "empty.png";
  std::ofstream(icon, std::ios::binary) << "abcd";
  std::ofstream(empty, std::ios::binary).flush();
  struct Case {
    std::string path;
    const char* want;  // the iconData value
  };
  // "abcd" encodes to "YWJjZA==". An empty file gives just the prefix. A missing file, a directory
  // (which opens but fails on read) and an empty path each give null.
  const Case cases[] = {
      {icon.string(), R"("data:image/png;base64,YWJjZA==")"},
      {empty.string(), R"("data:image/png;base64,")"},
      {(dir_ / "gone.png").string(), "null"},
      {dir_.string(), "null"},
      {"", "null"},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM apps");
    {
      auto g = db_->lock();
      auto s = g->prepare("INSERT INTO apps (app_id, process_name, display_name, icon_path, exe_path) "
                          "VALUES ('a', 'a', 'A', ?1, 'C:\\a.exe')");
      ASSERT_TRUE(s->bind(1, c.path).run().ok());
    }
    auto r = call("get_all_apps");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(to_compact((*r)[0]["iconData"]), c.want) << c.path;
    // exePath passes through unchanged, backslash included, whatever happens to the icon.
    EXPECT_EQ((*r)[0]["exePath"], "C:\\a.exe");
  }
}

}  // namespace
}  // namespace dw
