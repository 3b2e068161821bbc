#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "commands/data_test_fixture.h"
#include "commands/dispatcher.h"
#include "commands/test_call.h"
#include "database/focus.h"
#include "database/gamification.h"

namespace dw {
namespace {

class DataDispatch : public testing::DataCommandsTest {};

// Every data command answers through the dispatcher with its own body.
TEST_F(DataDispatch, EveryDataCommandIsWired) {
  auto shared = std::make_shared<AppState>(state_);
  auto d = make_dispatcher(shared, 2);
  const char* names[] = {"get_all_rules",        "get_heatmap_hourly_since", "get_all_heatmap_hourly",
                         "get_daily_aggs_since", "get_all_daily_aggs",       "get_events_since",
                         "get_all_categories",   "get_all_apps",             "get_all_check_ins",
                         "get_all_user_achievements", "get_point_logs_since", "get_all_streaks",
                         "get_goal_progress_since", "get_all_shield_usage",   "get_database_info",
                         "get_local_data_counts"};
  for (const char* name : names) {
    // The events feed answers in parts only.
    auto a = testing_support::call_sync(*d, name, std::string_view(name) == "get_events_since" ? R"({"limit":1})" : "{}");
    EXPECT_TRUE(a.ok) << name << ": " << a.json;
  }
  auto imported = testing_support::call_sync(*d, "import_restore_data", R"({"data":{}})");
  EXPECT_TRUE(imported.ok) << imported.json;
  auto missing = testing_support::call_sync(*d, "backup_database", "{}");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.json, R"("invalid args `destPath` for command `backup_database`: command backup_database missing required key destPath")");
  auto blank = testing_support::call_sync(*d, "resolve_wechat_qrcode_url", R"({"authorizeUrl":"   "})");
  EXPECT_EQ(blank.json, R"("authorize_url_empty")");
}

class RestorePageImport : public testing::DataCommandsTest {
 protected:
  Result<Json> import(std::string page) { return call_json("import_restore_page", Json{{"page", std::move(page)}}); }
  std::string count(const char* table) { return rows(std::string("SELECT COUNT(*) FROM ") + table); }
};

constexpr const char* kEvent =
    R"({"id":"%s","tsStart":"2025-03-01T08:00:00+00:00","tsEnd":"2025-03-01T08:00:20+00:00","appId":"%s",)"
    R"("windowTitleHash":null,"urlDomain":null,"pageTitle":"kept out","inputActive":true,"idle":false})";

std::string event(const std::string& id, const std::string& app) {
  std::string e = kEvent;
  e.replace(e.find("%s"), 2, id);
  e.replace(e.find("%s"), 2, app);
  return e;
}

// A page as the service sends it: its lists imported in the document's order
// (the application before the events that name it), keys the import does not
// know left out, and the answer saying whether more pages follow.
TEST_F(RestorePageImport, ImportsThePageTextAndTellsWhetherMoreFollow) {
  const std::string app =
      R"({"appId":"code","processName":"code","displayName":"Code","iconPath":null,"bundleId":null,)"
      R"("bundlePath":null,"exePath":"/usr/bin/code","desktopId":null})";
  const std::string page = R"({"events":[)" + event("e1", "code") + "," + event("e2", "code") + R"(],"apps":[)" + app +
                           R"(],"hasMore":true,"extra":{"ignored":1}})";
  auto r = import(page);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ((*r)["hasMore"], true);
  EXPECT_EQ((*r)["imported"]["eventsImported"], 2);
  EXPECT_EQ((*r)["imported"]["appsImported"], 1);
  EXPECT_EQ(rows("SELECT id || '|' || IFNULL(page_title, 'null') FROM activity_events ORDER BY id"), "e1|null;e2|null");

  // Again, as the last page: nothing new, and no more pages.
  auto again = import(R"({"events":[)" + event("e1", "code") + R"(],"hasMore":false})");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ((*again)["hasMore"], false);
  EXPECT_EQ((*again)["imported"]["eventsImported"], 0);
}

// Lists the page does not have are skipped, an empty one is imported empty,
// except events; a page without hasMore has no more pages.
TEST_F(RestorePageImport, ListsThePageDoesNotHaveAreSkipped) {
  auto r = import(R"({"apps":null,"categories":[],"rules":"","goals":0,"streaks":false,"events":[]})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(to_compact((*r)["imported"]), to_compact(*parse_json(ok("import_restore_data", R"({"data":{}})"))));
  EXPECT_EQ((*r)["hasMore"], false);
}

// A page that cannot be read is refused whole, before any table is touched;
// one the database refuses fails with the import's own text.
TEST_F(RestorePageImport, RefusesWhatItCannotReadAndReportsWhatTheDatabaseRefuses) {
  const std::string before = count("apps");
  struct Case {
    const char* page;
    const char* starts;
  } cases[] = {
      {R"({"apps":[)", "invalid args `page` for command `import_restore_page`: "},
      {R"([1,2])", "invalid args `page` for command `import_restore_page`: a restore page is a JSON object"},
      {R"({"apps":[{"appId":"a","processName":"a","displayName":"A","iconPath":null,"bundleId":null,"bundlePath":null,"exePath":null,"desktopId":null}],"events":[{"id":"x"}]})",
       "invalid args `page` for command `import_restore_page`: "},
  };
  for (const auto& c : cases) {
    auto r = import(c.page);
    ASSERT_FALSE(r.ok()) << c.page;
    EXPECT_EQ(r.error().rfind(c.starts, 0), 0u) << r.error();
  }
  EXPECT_EQ(count("apps"), before);

  auto orphan = import(R"({"events":[)" + event("e9", "nowhere") + "]}");
  ASSERT_FALSE(orphan.ok());
  EXPECT_EQ(orphan.error().rfind("导入恢复数据失败: ", 0), 0u) << orphan.error();
  EXPECT_EQ(count("activity_events"), "0");
}

// A page that is not JSON is refused with the reader's own words, which
// quote where it stopped: the answer the page receives is valid UTF-8 even
// when that quote cuts a character in two.
TEST_F(RestorePageImport, ARefusedPageIsAnsweredInValidUtf8) {
  auto shared = std::make_shared<AppState>(state_);
  auto d = make_dispatcher(shared, 2);
  for (const char* page : {"é", "[1,2,é]", "{\"apps\":é}", "😀", "网关错误 502", "{\"apps\":[],\"x\":ü}"}) {
    auto a = testing_support::call_json(*d, "import_restore_page", Json{{"page", page}});
    EXPECT_FALSE(a.ok) << page;
    auto text = parse_json(a.json);  // refuses text that is not UTF-8
    ASSERT_TRUE(text.ok()) << page << ": " << text.error();
    EXPECT_EQ(text->get<std::string>().rfind("invalid args `page` for command `import_restore_page`: ", 0), 0u)
        << text->get<std::string>();
  }
  EXPECT_EQ(count("apps"), "0");
}

// A key given twice in a page means its last value, at every level, as in
// the page's own reading of the service's answer.
TEST_F(RestorePageImport, TheLastOfARepeatedKeyHolds) {
  const std::string app = R"({"appId":"%s","processName":"p","displayName":"First","displayName":"%s","iconPath":null,)"
                          R"("bundleId":null,"bundlePath":null,"exePath":null,"desktopId":null})";
  auto one = [&](const char* id, const char* name) {
    std::string a = app;
    a.replace(a.find("%s"), 2, id);
    a.replace(a.find("%s"), 2, name);
    return a;
  };
  auto r = import(R"({"apps":[)" + one("first", "A") + R"(],"hasMore":true,"apps":[)" + one("second", "B") +
                  R"(],"hasMore":false})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ((*r)["hasMore"], false);
  EXPECT_EQ(rows("SELECT app_id || '|' || display_name FROM apps WHERE app_id IN ('first', 'second')"), "second|B");
}

// The events of upload bodies: each part as full as the bound allows (one
// event at least), the parts together every event once, in the feed's order.
TEST_F(RestorePageImport, UploadPartsHoldEveryEventOnceWithinTheBound) {
  exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('code', 'code', 'Code')");
  for (int i = 0; i < 7; ++i)
    exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES ('e" + std::to_string(i) +
         "', '2025-03-01T08:00:0" + std::to_string(i) + "+00:00', '2025-03-01T08:00:09+00:00', 'code', 0)");
  auto first = parse_json(ok("get_events_since", R"({"limit":1})"));
  ASSERT_TRUE(first.ok() && first->size() == 1);
  const std::size_t one = to_compact((*first)[0]).size();
  for (std::size_t bound : {std::size_t{1}, 3 * one + 2, 100 * one}) {
    std::vector<std::string> ids;
    Json after = nullptr;
    for (int part = 0; part < 10; ++part) {
      auto r = call_json("get_events_upload_part", Json{{"since", nullptr}, {"afterId", after}, {"maxBytes", bound}});
      ASSERT_TRUE(r.ok()) << r.error();
      const std::string text = (*r)["events"];
      EXPECT_TRUE((*r)["count"] == 1 || text.size() <= bound) << text.size();
      auto list = parse_json("[" + text + "]");
      ASSERT_TRUE(list.ok()) << text;
      EXPECT_EQ(list->size(), (*r)["count"].get<std::size_t>());
      for (const auto& e : *list) ids.push_back(e["id"]);
      after = (*r)["lastId"];
      if (!(*r)["more"].get<bool>()) break;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4", "e5", "e6"})) << bound;
  }
}

// A row that cannot be read is left out of the upload, never its end: the
// page's loop (parts until one says no more follow) sends every readable
// event, whether the unreadable rows sit inside the first read, fill a whole
// read, or come last.
TEST_F(RestorePageImport, UnreadableEventsNeverEndTheUpload) {
  exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('code', 'code', 'Code')");
  struct Case {
    const char* name;
    int events;        // rows in all
    const char* bad;   // which of them hold a page title that is not UTF-8
    std::size_t bound; // the body's room for events
  } cases[] = {
      {"one inside the first read", 6001, "i = 100", 50'000'000},
      {"a whole read", 11000, "i < 5000", 50'000'000},
      {"the last ones", 6003, "i >= 6000", 50'000'000},
      {"one, in small bodies", 6001, "i = 4999", 200'000},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM activity_events");
    exec(std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ") +
         std::to_string(c.events) +
         ") INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle, page_title) "
         "SELECT 'e' || i, strftime('%Y-%m-%dT%H:%M:%S+00:00', '2025-03-01', '+' || i || ' seconds'), "
         "strftime('%Y-%m-%dT%H:%M:%S+00:00', '2025-03-01', '+' || (i + 1) || ' seconds'), 'code', 0, "
         "CASE WHEN " + c.bad + " THEN CAST(X'436166E9' AS TEXT) END FROM n");
    const int readable = std::stoi(rows("SELECT COUNT(*) FROM activity_events WHERE page_title IS NULL"));
    std::set<std::string> sent;
    std::size_t parts = 0;
    Json after = nullptr;
    while (parts < 100) {
      ++parts;
      auto r = call_json("get_events_upload_part", Json{{"since", nullptr}, {"afterId", after}, {"maxBytes", c.bound}});
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
      auto list = parse_json("[" + (*r)["events"].get<std::string>() + "]");
      ASSERT_TRUE(list.ok()) << c.name;
      for (const auto& e : *list) EXPECT_TRUE(sent.insert(e["id"].get<std::string>()).second) << c.name;
      if (!(*r)["more"].get<bool>() || (*r)["count"] == 0) break;
      after = (*r)["lastId"];
    }
    EXPECT_EQ(sent.size(), static_cast<std::size_t>(readable)) << c.name << " in " << parts << " parts";
    // A limited read of the feed is as long as its limit until the table ends.
    auto first = call("get_events_since", R"({"limit":5000})");
    ASSERT_TRUE(first.ok()) << c.name;
    EXPECT_EQ(first->size(), std::min<std::size_t>(5000, static_cast<std::size_t>(readable))) << c.name;
  }
}

// A start stored as a BLOB or an INTEGER (a file written by another program:
// the column here has no type of its own) makes its event unreadable, and
// the parts resume right after such a row whatever it holds: every loop over
// the feed ends, with each readable event once. A read of 5,000 rows ends on
// a BLOB start, and INTEGER starts come before every text.
TEST_F(RestorePageImport, StartsThatAreNotTextAreSkippedAndEveryLoopEnds) {
  redeclare_events_column("ts_start TEXT NOT NULL", "ts_start NOT NULL");

  exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('code', 'code', 'Code')");
  auto insert = [&](int from, int to, const std::string& start) {
    exec("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
         std::to_string(to) + ") INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) SELECT 'e' || i, " +
         start + ", '2025-03-02T00:00:00+00:00', 'code', 0 FROM n");
  };
  insert(0, 4970, "strftime('%Y-%m-%dT%H:%M:%S+00:00', '2025-03-01', '+' || i || ' seconds')");
  insert(4970, 4990, "CAST('0000-01-01T00:00:00+00:00' AS BLOB)");
  insert(4990, 5010, "i");
  ASSERT_EQ(rows("SELECT typeof(ts_start), COUNT(*) FROM activity_events GROUP BY 1 ORDER BY 1"),
            "blob|20;integer|20;text|4970");

  // Each readable event once, and nothing else: an id at or past e4970 is a
  // start that is not text.
  auto check = [](const std::vector<std::string>& ids, const std::string& loop) {
    std::set<std::string> seen(ids.begin(), ids.end());
    const auto unreadable = std::count_if(seen.begin(), seen.end(), [](const std::string& id) { return std::stoi(id.substr(1)) >= 4970; });
    EXPECT_EQ(ids.size(), 4970u) << loop << ": sent in all";
    EXPECT_EQ(seen.size(), 4970u) << loop << ": distinct events";
    EXPECT_EQ(unreadable, 0) << loop << ": events whose start is not text";
  };
  for (std::size_t bound : {std::size_t{20} << 20, std::size_t{30'000}}) {
    std::vector<std::string> ids;
    Json after = nullptr;
    bool ended = false;
    for (int part = 0; part < 1000 && !ended; ++part) {
      auto r = call_json("get_events_upload_part", Json{{"since", nullptr}, {"afterId", after}, {"maxBytes", bound}});
      ASSERT_TRUE(r.ok()) << r.error();
      auto list = parse_json("[" + (*r)["events"].get<std::string>() + "]");
      ASSERT_TRUE(list.ok());
      for (const auto& e : *list) ids.push_back(e["id"]);
      ended = !(*r)["more"].get<bool>();
      after = (*r)["lastId"];
    }
    EXPECT_TRUE(ended) << "the upload in bodies of " << bound << " bytes never ends";
    check(ids, "upload in bodies of " + std::to_string(bound) + " bytes");
  }
  for (int limit : {5000, 1000}) {
    std::vector<std::string> ids;
    Json args = Json{{"limit", limit}};
    bool ended = false;
    for (int part = 0; part < 100 && !ended; ++part) {
      auto r = call_json("get_events_since", args);
      ASSERT_TRUE(r.ok()) << r.error();
      for (const auto& e : *r) ids.push_back(e["id"]);
      ended = r->size() < static_cast<std::size_t>(limit);
      if (!r->empty()) args["afterId"] = r->back()["id"];
    }
    EXPECT_TRUE(ended) << "the get_events_since chain with limit " << limit << " never ends";
    check(ids, "get_events_since chain with limit " + std::to_string(limit));
  }
}

// A start that cannot be read, of any storage class, makes its event
// unreadable; every read resumes right after the last row it reached, whatever
// that row holds, so every loop over the feed ends with each readable event
// once. The starts are tied in groups (equal values, told apart by row), and
// their number makes a read end exactly on the last of them: the chain's
// parts of 1,000 and 5,000, the upload's reads of 5,000. The three readable
// events follow them in the feed's order, except after blobs, which sort
// after every text.
TEST_F(RestorePageImport, EveryLoopResumesAfterAnUnreadableStartOfAnyStorageClass) {
  // The column as created, and as another program may have rebuilt it.
  struct Shape {
    const char* name;
    const char* column;
  };
  const Shape shapes[] = {
      {"declared", "ts_start TEXT NOT NULL"}, {"no type", "ts_start NOT NULL"}, {"nullable", "ts_start TEXT"}};
  struct Kind {
    const char* name;   // as typeof() names it
    const char* value;  // the start of unreadable row i
    bool stored[3];     // which shapes keep it: NOT NULL refuses a NULL,
                        // and a TEXT column turns numbers into text
    bool before_text;   // sorts before the readable starts
  };
  const Kind kinds[] = {
      {"null", "NULL", {false, false, true}, true},
      {"integer", "i % 7", {false, true, false}, true},
      {"real", "i % 7 + 0.5", {false, true, false}, true},
      {"text", "'2025-01-0' || (i % 7) || CAST(X'FF' AS TEXT)", {true, true, true}, true},
      {"blob", "CAST('2025-01-0' || (i % 7) AS BLOB)", {true, true, true}, false},
  };
  std::string current = "ts_start TEXT NOT NULL";
  auto reshape = [&](const std::string& column) {
    if (column == current) return;
    redeclare_events_column(current, column);
    current = column;
  };
  exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('code', 'code', 'Code')");

  using Ids = std::vector<std::string>;
  // A loop over the feed as the page runs it; `ended` is false when it
  // would go on past any sensible number of parts.
  struct Loop {
    Ids ids;
    bool ended = false;
  };
  auto upload = [&](std::size_t bound, Json after) {
    Loop loop;
    for (int part = 0; part < 50 && !loop.ended; ++part) {
      auto r = call_json("get_events_upload_part", Json{{"since", nullptr}, {"afterId", after}, {"maxBytes", bound}});
      EXPECT_TRUE(r.ok()) << r.error();
      if (!r.ok()) break;
      auto list = parse_json("[" + (*r)["events"].get<std::string>() + "]");
      EXPECT_TRUE(list.ok());
      if (list.ok()) for (const auto& e : *list) loop.ids.push_back(e["id"]);
      loop.ended = !(*r)["more"].get<bool>();
      after = (*r)["lastId"];
    }
    return loop;
  };
  auto chain = [&](int limit, Json after) {
    Loop loop;
    for (int part = 0; part < 50 && !loop.ended; ++part) {
      Json args{{"limit", limit}};
      if (!after.is_null()) args["afterId"] = after;
      auto r = call_json("get_events_since", args);
      EXPECT_TRUE(r.ok()) << r.error();
      if (!r.ok()) break;
      for (const auto& e : *r) loop.ids.push_back(e["id"]);
      loop.ended = r->size() < static_cast<std::size_t>(limit);
      if (!r->empty()) after = r->back()["id"];
    }
    return loop;
  };

  int combinations = 0;
  for (std::size_t s = 0; s < std::size(shapes); ++s) {
    reshape(shapes[s].column);
    for (const auto& kind : kinds) {
      if (!kind.stored[s]) continue;
      for (int unreadable : {1000, 5000}) {
        ++combinations;
        const std::string what = std::string(kind.name) + " starts, " + shapes[s].name + " column, " +
                                 std::to_string(unreadable) + " of them";
        exec("DELETE FROM activity_events");
        exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
             std::to_string(unreadable) + ") INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) " +
             "SELECT 'u' || i, " + kind.value + ", '2025-03-02T00:00:00+00:00', 'code', 0 FROM n");
        exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES "
             "('a', '2025-03-01T10:00:01+00:00', '2025-03-01T10:00:02+00:00', 'code', 0), "
             "('b', '2025-03-01T10:00:02+00:00', '2025-03-01T10:00:03+00:00', 'code', 0), "
             "('c', '2025-03-01T10:00:03+00:00', '2025-03-01T10:00:04+00:00', 'code', 0)");
        ASSERT_EQ(rows("SELECT typeof(ts_start), COUNT(*) FROM activity_events WHERE id LIKE 'u%' GROUP BY 1"),
                  std::string(kind.name) + "|" + std::to_string(unreadable))
            << what;
        const Ids all = {"a", "b", "c"};
        // After u0, the first of the unreadable rows in the feed's order.
        const Ids after_first = kind.before_text ? all : Ids{};
        struct Run {
          const char* name;
          Loop loop;
          Ids want;
        };
        const Run runs[] = {
            {"upload in 20 MiB bodies", upload(std::size_t{20} << 20, nullptr), all},
            {"upload in 30 kB bodies", upload(30'000, nullptr), all},
            {"get_events_since chain of 1000", chain(1000, nullptr), all},
            {"get_events_since chain of 5000", chain(5000, nullptr), all},
            {"get_events_since chain of 1000 after u0", chain(1000, "u0"), after_first},
            {"upload in 30 kB bodies after u0", upload(30'000, "u0"), after_first},
        };
        for (const auto& run : runs) {
          EXPECT_TRUE(run.loop.ended) << what << ": the " << run.name << " never ends";
          EXPECT_EQ(run.loop.ids, run.want) << what << ": " << run.name;
        }
      }
    }
  }
  EXPECT_EQ(combinations, 18);
}

// Lists read with a limit are cut by the limit, not by a row left out.
TEST_F(RestorePageImport, LimitedListsAreNotShortenedByAnUnreadableRow) {
  const std::string bad = "CAST(X'E9' AS TEXT)";
  for (int i = 1; i <= 9; ++i) {
    const std::string d = "2025-03-0" + std::to_string(i);
    exec("INSERT INTO focus_sessions (id, started_at, target_sec, status, ended_at) VALUES ('s" + std::to_string(i) +
         "', '" + d + "T08:00:00+00:00', 1500, " + (i == 9 ? bad : "'completed'") + ", '" + d + "T08:25:00+00:00')");
    exec("INSERT INTO point_logs (log_id, source, points, description, created_at) VALUES ('p" + std::to_string(i) +
         "', 'check_in', 5, " + (i == 9 ? bad : "'day'") + ", '" + d + "T08:00:00+00:00')");
    exec("INSERT INTO check_ins (date, created_at, tier) VALUES ('" + d + "', '" + d + "T08:00:00+00:00', " +
         (i == 9 ? "CAST(X'E9' AS TEXT)" : "'basic'") + ")");
  }
  auto history = get_focus_history(*db_, 3);
  ASSERT_TRUE(history.ok());
  EXPECT_EQ(history->size(), 3u);
  auto logs = get_recent_point_logs(*db_, 3, std::chrono::system_clock::now());
  ASSERT_TRUE(logs.ok());
  EXPECT_EQ(logs->size(), 3u);
  auto none = get_recent_point_logs(*db_, 0, std::chrono::system_clock::now());
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  auto stats = get_check_in_stats(*db_, std::chrono::system_clock::now());
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->recent_check_ins.size(), 7u);
}

// Through the dispatcher: the page is a text argument.
TEST_F(DataDispatch, RestorePageIsATextArgument) {
  auto shared = std::make_shared<AppState>(state_);
  auto d = make_dispatcher(shared, 2);
  auto a = testing_support::call_sync(*d, "import_restore_page", R"({"page":{"apps":[]}})");
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.json.find("invalid args `page` for command `import_restore_page`"), std::string::npos) << a.json;
  auto b = testing_support::call_sync(*d, "import_restore_page", R"({"page":"{\"apps\":[]}"})");
  EXPECT_TRUE(b.ok) << b.json;
}

}  // namespace
}  // namespace dw
