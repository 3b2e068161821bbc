// Every report computed from the digests must equal the same report computed
// from the rows, whatever the stored texts, the zone and the writes since.
#include "database/report_digest.h"

#include <atomic>
#include <random>
#include <thread>
#include <tuple>

#include "database/activity_metrics.h"
#include "database/classification.h"
#include "database/export.h"
#include "database/maintenance.h"
#include "database/report_test_util.h"
#include "database/reports.h"
#include "database/restore.h"

namespace dw {
namespace {

using testing::ZoneGuard;
using report_time::Day;

// The window of the generated events: around the spring changes of Berlin,
// Havana (at midnight) and Lord Howe (half an hour).
constexpr const char* kFirst = "2025-03-06";
constexpr const char* kLast = "2025-04-08";

struct DigestGuard {
  ~DigestGuard() { report_digest::set_enabled(true); }
};

class ReportDigest : public testing::ReportDb {
 protected:
  void SetUp() override {
    ReportDb::SetUp();
    for (int i = 0; i < 8; ++i) app("app" + std::to_string(i), kProcess[i], "App " + std::to_string(i));
    exec("INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES ('app5', 'cat_design', 'x', 'x')");
  }

  static constexpr const char* kProcess[8] = {"Code.exe", "chrome.exe", "Figma.exe", "Slack.exe",
                                              "WINWORD.EXE", "tool5.exe", "Spotify.exe", "tool7.exe"};

  // A start or end text for the instant, in one of the stored forms.
  static std::string text_of(std::int64_t sec, int form) {
    std::string t = report_time::format_stored(sec);  // YYYY-MM-DDTHH:MM:SS+00:00
    switch (form) {
      case 0: return t;
      case 1: return t.substr(0, 19) + ".250+00:00";
      case 2: return t.substr(0, 19) + ".9996Z";  // rounds up to the next second
      case 3: return t.substr(0, 19) + "Z";
      case 4: return report_time::format_stored(sec + 5 * 3600 + 1800).substr(0, 19) + "+05:30";
      case 5: return report_time::format_stored(sec - 3 * 3600).substr(0, 19) + "-03:00";
      case 6: return t.substr(0, 10) + " " + t.substr(11, 8);
      case 7: return t.substr(0, 16);
      case 8: return "not a time";
      default: return t.substr(0, 10) + "T25:00:00";
    }
  }

  // About 1,500 events in every form over the window, plus a few that cross
  // midnights and whole days, or belong to an application without a row.
  void generate(unsigned seed) {
    std::mt19937 rng(seed);
    const std::int64_t lo = Day(report_time::parse_day(kFirst).value()) * 86400LL - 86400;
    const std::int64_t span = (Day(report_time::parse_day(kLast).value()) + 2) * 86400LL - lo;
    exec("PRAGMA foreign_keys=OFF");
    exec("BEGIN");
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int i = 0; i < 1500; ++i) {
      const std::int64_t start = lo + static_cast<std::int64_t>(rng() % static_cast<unsigned>(span));
      std::int64_t len;
      switch (pick(10)) {
        case 0: len = -pick(600); break;               // ends before it starts
        case 1: len = 0; break;
        case 2: len = 3600 + pick(30 * 3600); break;    // across hours and midnights
        case 3: len = 900 - start % 900 + pick(3); break;  // just past its slot
        default: len = 1 + pick(700);
      }
      const int start_form = pick(12) < 6 ? 0 : pick(10);
      const int end_form = pick(12) < 8 ? 0 : pick(10);
      const std::string app_id = pick(40) == 0 ? "ghost" : "app" + std::to_string(pick(8));
      const int idle_kind = pick(20);
      std::string idle = idle_kind < 15 ? "0" : idle_kind < 18 ? "1" : idle_kind == 18 ? "2" : "'x'";
      exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES ('g" + std::to_string(i) + "', '" +
           text_of(start, start_form) + "', '" + text_of(start + len, end_form) + "', '" + app_id + "', " + idle + ")");
    }
    exec("COMMIT");
    exec("PRAGMA foreign_keys=ON");
  }

  // Every report of the window as text.
  std::string reports() {
    std::string out;
    auto add = [&](const auto& r) {
      ASSERT_TRUE(r.ok()) << r.error();
      out += to_compact(to_json_list_or_one(*r));
      out += '\n';
    };
    const Day first = report_time::parse_day(kFirst).value(), last = report_time::parse_day(kLast).value();
    for (Day d = first - 1; d <= last + 1; ++d) {
      add(summarize_day(*db_, d));
      auto g = db_->lock();
      auto t = get_day_totals(g.conn(), report_time::format_day(d));
      EXPECT_TRUE(t.ok());
      if (t.ok()) out += std::to_string(t->active_sec) + "/" + std::to_string(t->focus_sec) + "\n";
    }
    add(get_top_apps_for_day(*db_, first + 3, 5));
    add(get_heatmap(*db_, first, last));
    add(get_top_apps_by_dates(*db_, first, last, 10));
    for (Day w = first; w <= last; w += 7) add(get_weekly_report(*db_, w));
    add(get_monthly_report(*db_, 2025, 3));
    add(get_custom_range_report(*db_, first + 2, last - 3, "a", "b"));
    auto rows = get_export_rows(*db_, first, last);
    EXPECT_TRUE(rows.ok());
    if (rows.ok()) out += export_csv(*rows);
    out += all_time();
    return out;
  }

  // The all-time figures: every local date's totals, the usage days and the
  // focus total, and the database information's day count.
  std::string all_time() {
    std::string out;
    auto lines = [](const std::map<std::string, DayActivity>& days) {
      std::string text;
      for (const auto& [date, d] : days)
        text += date + " " + std::to_string(d.any_active) + " " + std::to_string(d.active_sec) + " " +
                std::to_string(d.focus_sec) + " " + std::to_string(d.night_focus_sec) + " " +
                std::to_string(d.first_hour) + "\n";
      return text;
    };
    auto history = read_history(*db_);
    EXPECT_TRUE(history.ok());
    if (!history.ok()) return out;
    out += lines(*history);
    {
      // The same without the decoded digests kept between calls.
      auto g = db_->read();
      auto plain = scan_history(g.conn());
      EXPECT_TRUE(plain.ok());
      if (plain.ok()) {
        std::int64_t active = 0, focus = 0, night = 0;
        for (const auto& [date, d] : *plain) active += d.active_sec, focus += d.focus_sec, night += d.night_focus_sec;
        out += std::to_string(plain->size()) + " " + std::to_string(active) + " " + std::to_string(focus) + " " +
               std::to_string(night) + "\n";
      }
    }
    report_digest::store_pending(*db_);
    {
      // After a restart: from the copy kept in the file and the buckets
      // changed since, not from every digest.
      auto restarted = Database::open_connection(path_);
      EXPECT_TRUE(restarted.ok());
      if (restarted.ok()) {
        auto again = read_history(**restarted);
        EXPECT_TRUE(again.ok());
        if (again.ok()) {
          EXPECT_EQ(lines(*again), lines(*history)) << "after a restart";
        }
      }
    }
    auto days = get_usage_days(*db_);
    auto focus = get_total_focus_seconds(*db_);
    EXPECT_TRUE(days.ok() && focus.ok());
    if (days.ok() && focus.ok()) out += std::to_string(*days) + " days, " + std::to_string(*focus) + " s\n";
    const DatabaseInfo info = get_database_info(*db_);
    out += std::to_string(info.tracked_days) + " tracked\n";
    EXPECT_EQ(info.event_count, count("SELECT COUNT(*) FROM activity_events"));
    return out;
  }

  // The detected applications as the plain statement over every event
  // gives them, and as the operation does.
  void expect_detected_apps_match(const std::string& what) {
    auto line = [](const std::string& id, std::uint64_t total, const std::optional<Timestamp>& last) {
      return id + " " + std::to_string(total) + " " + (last ? timestamp_stored_text(*last) : "-") + "\n";
    };
    std::string plain;
    {
      auto g = db_->lock();
      auto s = g->prepare(
          "SELECT a.app_id, COALESCE(SUM(strftime('%s', e.ts_end) - strftime('%s', e.ts_start)), 0), MAX(e.ts_end) "
          "FROM apps a LEFT JOIN activity_events e ON a.app_id = e.app_id GROUP BY a.app_id ORDER BY a.app_id");
      ASSERT_TRUE(s.ok());
      while (*s->step()) {
        const std::int64_t total = s->col_int(1);
        plain += line(s->col_text(0), total > 0 ? static_cast<std::uint64_t>(total) : 0,
                      s->is_null(2) ? std::nullopt : parse_stored_timestamp(s->col_text(2)));
      }
    }
    auto list = get_detected_apps(*db_);
    ASSERT_TRUE(list.ok()) << list.error();
    for (std::size_t i = 1; i < list->size(); ++i)
      EXPECT_GE((*list)[i - 1].total_time_sec, (*list)[i].total_time_sec) << what;
    std::sort(list->begin(), list->end(), [](const auto& a, const auto& b) { return a.app_id < b.app_id; });
    std::string ours;
    for (const auto& d : *list) ours += line(d.app_id, d.total_time_sec, d.last_used);
    EXPECT_EQ(ours, plain) << what;
  }

  template <class T>
  static Json to_json_list_or_one(const std::vector<T>& v) {
    Json a = Json::array();
    for (const auto& x : v) a.push_back(to_json(x));
    return a;
  }
  template <class T>
  static Json to_json_list_or_one(const T& v) {
    return to_json(v);
  }

  // The first line where two report texts differ, for a readable failure.
  static std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const std::size_t from = i < 200 ? 0 : i - 200;
    return "at " + std::to_string(i) + ":\n  " + a.substr(from, 400) + "\n  " + b.substr(from, 400);
  }

  // Reports from digests (built or stored) and from rows agree.
  void expect_same(const std::string& what) {
    DigestGuard restore;
    report_digest::set_enabled(false);
    const std::string rows = reports();
    report_digest::set_enabled(true);
    const std::string digests = reports();
    EXPECT_TRUE(digests == rows) << what << " " << first_difference(digests, rows);
    // Again from the digests the first pass stored.
    const std::string stored = reports();
    EXPECT_TRUE(stored == rows) << what << " (stored digests) " << first_difference(stored, rows);
  }

  // The first column of every row, one row a line.
  std::string text_rows(const std::string& sql) {
    auto g = db_->lock();
    auto s = g->prepare(sql);
    EXPECT_TRUE(s.ok());
    std::string out;
    while (s.ok() && *s->step()) out += s->col_text(0) + "\n";
    return out;
  }

  std::int64_t count(const std::string& sql) {
    auto g = db_->lock();
    auto s = g->prepare(sql);
    EXPECT_TRUE(s.ok());
    auto st = s->step();
    EXPECT_TRUE(st.ok() && *st);
    return s->col_int(0);
  }
};

TEST_F(ReportDigest, MatchesRowsInEveryZoneAndAfterEveryKindOfWrite) {
  generate(7);
  for (const char* tz : {"UTC", "Asia/Shanghai", "Europe/Berlin", "America/Havana", "Asia/Kathmandu",
                         "Australia/Lord_Howe", "XXX-05:20"}) {
    ZoneGuard zone(tz);
    expect_same(tz);
  }
  ZoneGuard zone("Europe/Berlin");
  EXPECT_GT(count("SELECT COUNT(*) FROM report_buckets"), 500);
  {
    // Unreadable starts outside every bucket leave the all-time figures to
    // the digests.
    auto g = db_->lock();
    EXPECT_TRUE(report_digest::history_span(g.conn()));
  }
  struct Write {
    const char* what;
    std::string sql;
  };
  const std::vector<Write> writes = {
      {"insert", "INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES "
                 "('n1', '2025-03-20T10:05:00+00:00', '2025-03-20T10:40:00+00:00', 'app0', 0),"
                 "('n2', '2025-03-20 23:59:00', '2025-03-21T01:00:00Z', 'app2', 1)"},
      {"end moved", "UPDATE activity_events SET ts_end = '2025-03-29T23:30:00+00:00' WHERE id IN "
                    "(SELECT id FROM activity_events WHERE ts_start LIKE '2025-03-29T2%' LIMIT 3)"},
      {"start moved", "UPDATE activity_events SET ts_start = '2025-03-18T08:00:00+00:00' WHERE id IN "
                      "(SELECT id FROM activity_events WHERE ts_start LIKE '2025-03-25%' LIMIT 3)"},
      {"app changed", "UPDATE activity_events SET app_id = 'app4' WHERE id IN "
                      "(SELECT id FROM activity_events WHERE ts_start LIKE '2025-03-1%' LIMIT 20)"},
      {"idle changed", "UPDATE activity_events SET idle = 1 - idle WHERE idle IN (0, 1) AND ts_start LIKE '2025-03-22%'"},
      {"insert or replace", "INSERT OR REPLACE INTO activity_events (id, ts_start, ts_end, app_id, idle) SELECT id, "
                            "'2025-04-01T12:00:00+00:00', '2025-04-01T13:00:00+00:00', 'app1', 0 FROM activity_events "
                            "WHERE ts_start LIKE '2025-03-27%' LIMIT 5"},
      {"deleted", "DELETE FROM activity_events WHERE ts_start LIKE '2025-03-30%'"},
      // The recorded hours grow at both ends, then lose their first days.
      {"history grows", "INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES "
                        "('e1', '2025-02-20T09:00:00+00:00', '2025-02-20T09:30:00+00:00', 'app3', 0),"
                        "('e2', '2025-04-20T21:00:00+00:00', '2025-04-20T23:10:00+00:00', 'app0', 0)"},
      {"history shrinks", "DELETE FROM activity_events WHERE ts_start < '2025-03-09'"},
      {"rule changed", "UPDATE rules SET enabled = 0 WHERE category_id = 'cat_dev'"},
      {"pinned", "INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES "
                 "('app6', 'cat_dev', 'x', 'x')"},
      {"numbers edited", "UPDATE report_apps SET app_id = app_id || '?' WHERE num = 1"},
      {"digests corrupted", "UPDATE report_buckets SET digest = X'0102030405' WHERE hour % 3 = 0"},
      {"digests cut", "UPDATE report_buckets SET digest = substr(digest, 1, length(digest) - 1) WHERE hour % 5 = 0"},
      {"digests of another type", "UPDATE report_buckets SET digest = 'text' WHERE hour % 7 = 0"},
      // A readable start before the year 1000 lies in no bucket: the rows answer.
      {"first millennium", "INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES "
                           "('old', '0999-12-31T10:00:00Z', '0999-12-31T11:00:00Z', 'app0', 0)"},
  };
  expect_detected_apps_match("generated");
  for (const auto& w : writes) {
    exec(w.sql);
    expect_same(w.what);
    expect_detected_apps_match(w.what);
  }

  // A restore page sets the insert triggers aside and does their work itself
  // (touched hours, event count, application totals): the new rows, one in
  // every stored form, and ids already held.
  expect_same("before the restore");
  expect_detected_apps_match("before the restore");
  const std::string insert_triggers =
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
      "('report_buckets_event_insert', 'event_totals_insert', 'app_totals_event_insert')";
  std::vector<RestoreEvent> page;
  for (int i = 0; i < 40; ++i) {
    const std::int64_t start = 1742400000 + i * 7919;  // around 2025-03-19 .. 2025-03-23
    page.push_back(RestoreEvent{"restored" + std::to_string(i), text_of(start, i % 8), text_of(start + 600 + i, i % 4),
                                "app" + std::to_string(i % 8), std::nullopt, std::nullopt, i % 3 != 0, i % 5 == 0});
  }
  page.push_back(RestoreEvent{"n1", "2025-03-25T10:00:00+00:00", "2025-03-25T11:00:00+00:00", "app3", std::nullopt,
                              std::nullopt, true, false});
  // An application the page brings its first events for, and one whose kept
  // total a write dropped before.
  exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('fresh', 'Figma.exe', 'Fresh')");
  exec("DELETE FROM app_totals WHERE app_id = 'app3'");
  for (int i = 0; i < 6; ++i)
    page.push_back(RestoreEvent{"fresh" + std::to_string(i), text_of(1742500000 + i * 4001, i % 4),
                                text_of(1742500000 + i * 4001 + 300 + i, (i + 1) % 8), "fresh", std::nullopt,
                                std::nullopt, true, i == 2});
  auto added = restore_events(*db_, page);
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(*added, 46u);
  // The import keeps the totals it can exact by itself: before any list is
  // read, the kept rows equal the plain sums, and a dropped one stays
  // dropped.
  const std::string kept =
      "SELECT t.app_id || ' ' || t.total_sec || ' ' || COALESCE(t.last_end, '-') FROM app_totals t ORDER BY t.app_id";
  const std::string summed =
      "SELECT a.app_id || ' ' || COALESCE(SUM(strftime('%s', e.ts_end) - strftime('%s', e.ts_start)), 0) || ' ' || "
      "COALESCE(MAX(e.ts_end), '-') FROM apps a LEFT JOIN activity_events e ON a.app_id = e.app_id "
      "WHERE a.app_id IN (SELECT app_id FROM app_totals) GROUP BY a.app_id ORDER BY a.app_id";
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_totals WHERE app_id = 'fresh'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_totals WHERE app_id = 'app3'"), 0);
  EXPECT_EQ(text_rows(kept), text_rows(summed));
  expect_same("restore import");
  expect_detected_apps_match("restore import");
  EXPECT_EQ(count(insert_triggers), 3);
  // A page that fails keeps the trigger too.
  page.push_back(RestoreEvent{"orphan", "2025-03-26T10:00:00+00:00", "2025-03-26T11:00:00+00:00", "no-such-app",
                              std::nullopt, std::nullopt, true, false});
  exec("PRAGMA foreign_keys=ON");
  EXPECT_FALSE(restore_events(*db_, page).ok());
  EXPECT_EQ(count(insert_triggers), 3);
  exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES "
       "('after', '2025-03-21T09:00:00+00:00', '2025-03-21T09:30:00+00:00', 'app1')");
  expect_same("a write after the restore");
  expect_detected_apps_match("a write after the restore");

  // Clearing the activity does the work of the delete triggers itself.
  ASSERT_TRUE(clear_data(*db_, ClearScope::activity).ok());
  expect_same("cleared");
  expect_detected_apps_match("cleared");
  exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES "
       "('c1', '2025-03-22T09:00:00+00:00', '2025-03-22T09:40:00+00:00', 'app0', 0),"
       "('c2', '2025-03-22 22:10:00', '2025-03-22T23:00:00Z', 'app5', 0)");
  expect_same("written after the clear");
  expect_detected_apps_match("written after the clear");
}

// A digest built on a read connection over a placeholder is stored only
// while that placeholder stands: a write to the bucket in between deletes it,
// and the stale digest goes nowhere. A number the builder gave an application
// that another writer has given away meanwhile is changed in the digest.
TEST_F(ReportDigest, ADigestBuiltOnAReadConnectionIsStoredOnlyOverItsOwnPlaceholder) {
  generate(13);
  ZoneGuard zone("Europe/Berlin");
  expect_same("all stored");
  auto bucket = [&](int nth) {
    auto g = db_->lock();
    auto s = g->prepare("SELECT hour, lo, hi FROM report_buckets WHERE lo GLOB '*T*' AND length(digest) > 20 "
                        "ORDER BY hour LIMIT 1 OFFSET ?1");
    EXPECT_TRUE(s.ok() && *s->bind(1, nth).step());
    return std::tuple{s->col_int(0), s->col_text(1), s->col_text(2)};
  };
  auto read_elsewhere = [&] {
    auto g = db_->read();
    ASSERT_NE(sqlite3_db_readonly(g->raw(), "main"), 0);
    ASSERT_TRUE(scan_history(g.conn()).ok());
  };
  auto kind = [&](std::int64_t hour) {
    auto g = db_->lock();
    auto s = g->prepare("SELECT typeof(digest) FROM report_buckets WHERE hour = ?1");
    return s.ok() && *s->bind(1, hour).step() ? s->col_text(0) : std::string("none");
  };
  for (bool written_between : {false, true}) {
    const auto [hour, lo, hi] = bucket(written_between ? 200 : 100);
    exec("UPDATE report_buckets SET digest = 'pending:test' WHERE hour = " + std::to_string(hour));
    read_elsewhere();
    if (written_between)
      exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES ('between', '" + lo +
           ":30:00+00:00', '" + lo + ":50:00+00:00', 'app2')");
    report_digest::store_pending(*db_);
    EXPECT_EQ(kind(hour), written_between ? "none" : "blob");
    expect_same(written_between ? "written between" : "stored over its placeholder");
  }

  const auto [hour, lo, hi] = bucket(300);
  exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('late', 'Figma.exe', 'Late'), "
       "('later', 'Spotify.exe', 'Later')");
  exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES ('late1', '" + lo + ":10:00+00:00', '" + lo +
       ":40:00+00:00', 'late')");
  exec("INSERT INTO report_buckets (hour, lo, hi, digest) VALUES (" + std::to_string(hour) + ", '" + lo + "', '" + hi +
       "', 'pending:numbers')");
  const std::int64_t next = count("SELECT MAX(num) FROM report_apps") + 1;
  read_elsewhere();  // gives 'late' the next number, in memory only
  exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES "
       "('later1', '2025-03-30T09:10:00+00:00', '2025-03-30T09:40:00+00:00', 'later')");
  ASSERT_TRUE(summarize_day(*db_, report_time::parse_day("2025-03-30").value()).ok());
  EXPECT_EQ(count("SELECT num FROM report_apps WHERE app_id = 'later'"), next);
  report_digest::store_pending(*db_);
  EXPECT_EQ(kind(hour), "blob");
  EXPECT_EQ(count("SELECT num FROM report_apps WHERE app_id = 'late'"), next + 1);
  expect_same("numbers given away meanwhile");
}

// The kept total of an application is summed on a read connection while
// events of it are written: what the writes added after the sum's snapshot
// is added to it, and nothing twice. (app0 is summed first, so app1's writes
// fall between its placeholder and its sum as well as after.)
TEST_F(ReportDigest, DetectedAppsSettleTotalsWhileEventsAreWritten) {
  ZoneGuard zone("UTC");
  {
    auto g = db_->lock();
    ASSERT_TRUE(g->exec("BEGIN").ok());
    auto ins = g->prepare("INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES (?1, ?2, ?3, ?4)");
    ASSERT_TRUE(ins.ok());
    for (int i = 0; i < 20000; ++i) {
      ASSERT_TRUE(ins->bind_all("b" + std::to_string(i), text_of(1740000000 + i * 60, i % 4),
                                text_of(1740000000 + i * 60 + 30, 0), i % 2 ? "app1" : "app0")
                      .run()
                      .ok());
      ASSERT_TRUE(ins->reset().ok());
    }
    ASSERT_TRUE(g->exec("COMMIT").ok());
  }
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; !done.load(); ++i) {
      auto g = db_->lock();
      if (i % 2 == 0) {
        (void)g->exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES ('w" + std::to_string(i) +
                      "', '2025-05-01T10:00:00+00:00', '2025-05-01T10:00:0" + std::to_string(i % 10) + "+00:00', 'app1')");
      } else {
        // Grows an event: the trigger raises the kept total by the growth.
        (void)g->exec("UPDATE activity_events SET ts_end = '2025-05-02T0" + std::to_string(i % 10) +
                      ":00:00+00:00' WHERE id = 'b" + std::to_string(2 * (i % 10000) + 1) + "'");
      }
    }
  });
  int checked = 0;
  for (int round = 0; round < 10; ++round) {
    exec("DELETE FROM app_totals WHERE app_id IN ('app0', 'app1')");
    ASSERT_TRUE(get_detected_apps(*db_).ok());
    // The stored row against the rows, with the writer held.
    auto g = db_->lock();
    auto row = g->prepare(
        "SELECT t.total_sec = s.total AND t.last_end = s.last, t.total_sec, s.total FROM app_totals t, "
        "(SELECT SUM(strftime('%s', ts_end) - strftime('%s', ts_start)) AS total, MAX(ts_end) AS last "
        "FROM activity_events WHERE app_id = 'app1') s WHERE t.app_id = 'app1'");
    ASSERT_TRUE(row.ok());
    if (!*row->step()) continue;
    EXPECT_EQ(row->col_int(0), 1) << "kept " << row->col_int(1) << ", rows " << row->col_int(2);
    ++checked;
  }
  done = true;
  writer.join();
  EXPECT_GT(checked, 0);
}

// The copy of the all-time figures kept in the file marks the days of
// digests that could not be stored: writes to those hours leave nothing in
// the log, so a restart sums those days again.
TEST_F(ReportDigest, AKeptCopySumsUnstoredDaysAgainAfterARestart) {
  generate(17);
  ZoneGuard zone("Asia/Kathmandu");
  exec("CREATE TRIGGER refuse BEFORE INSERT ON report_buckets BEGIN SELECT RAISE(ABORT, 'read-only'); END");
  ASSERT_TRUE(read_history(*db_).ok());
  ASSERT_EQ(count("SELECT COUNT(*) FROM report_history"), 1);
  ASSERT_EQ(count("SELECT COUNT(*) FROM report_buckets"), 0);
  exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES "
       "('late', '2025-03-20T10:05:00+00:00', '2025-03-20T10:45:00+00:00', 'app0')");
  auto restarted = Database::open_connection(path_);
  ASSERT_TRUE(restarted.ok());
  auto kept = read_history(**restarted);
  DigestGuard restore;
  report_digest::set_enabled(false);
  auto rows = read_history(*db_);
  ASSERT_TRUE(kept.ok() && rows.ok());
  auto line = [](const DayActivity& d) {
    return std::to_string(d.active_sec) + "/" + std::to_string(d.focus_sec) + "/" + std::to_string(d.first_hour);
  };
  ASSERT_EQ(kept->size(), rows->size());
  for (const auto& [date, d] : *rows) EXPECT_EQ(line(kept->at(date)), line(d)) << date;
}

// A local date's figures read from the index range of its instants equal
// those of the plain statement over the local date of every start.
TEST_F(ReportDigest, DayScanMatchesTheLocalDateOfEveryStart) {
  generate(5);
  for (const char* tz : {"UTC", "America/Havana", "Australia/Lord_Howe", "XXX-05:20"}) {
    ZoneGuard zone(tz);
    auto g = db_->lock();
    auto s = g->prepare(
        "SELECT COUNT(*), COALESCE(SUM(MAX(0, strftime('%s', ts_end) - strftime('%s', ts_start))), 0), "
        "COUNT(DISTINCT app_id), COALESCE(MIN(time(datetime(ts_start, 'localtime'))), '') FROM activity_events "
        "WHERE idle = 0 AND date(datetime(ts_start, 'localtime')) = ?1");
    ASSERT_TRUE(s.ok());
    const Day first = report_time::parse_day(kFirst).value(), last = report_time::parse_day(kLast).value();
    for (Day d = first - 2; d <= last + 2; ++d) {
      const std::string date = report_time::format_day(d);
      ASSERT_TRUE(s->reset().ok());
      ASSERT_TRUE(*s->bind(1, date).step());
      auto day = scan_day(g.conn(), date, true);
      ASSERT_TRUE(day.ok()) << day.error();
      EXPECT_EQ(day->any_active, s->col_int(0) > 0) << tz << " " << date;
      EXPECT_EQ(day->active_sec, s->col_int(1)) << tz << " " << date;
      EXPECT_EQ(static_cast<std::int64_t>(day->apps.size()), s->col_int(2)) << tz << " " << date;
      EXPECT_EQ(day->first_start, s->col_text(3)) << tz << " " << date;
    }
    // A text that names no local date matches no event.
    for (const char* odd : {"2025-3-20", "2025-03-20 ", "x"}) {
      auto day = scan_day(g.conn(), odd);
      ASSERT_TRUE(day.ok());
      EXPECT_FALSE(day->any_active) << odd;
    }
  }
}

TEST_F(ReportDigest, WritesDropOnlyTheDigestsTheyTouch) {
  generate(11);
  ZoneGuard zone("Asia/Shanghai");
  ASSERT_TRUE(summarize_day(*db_, report_time::parse_day("2025-03-20").value()).ok());
  const std::int64_t stored = count("SELECT COUNT(*) FROM report_buckets");
  ASSERT_GT(stored, 24);
  auto has = [&](const char* lo) { return count(std::string("SELECT COUNT(*) FROM report_buckets WHERE lo = '") + lo + "'"); };
  ASSERT_EQ(has("2025-03-20T05"), 1);
  exec("INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES "
       "('t1', '2025-03-20T05:59:59.5+00:00', '2025-03-20T06:00:30+00:00', 'app0')");
  EXPECT_EQ(has("2025-03-20T05"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM report_buckets"), stored - 1);
  // Blank-separated texts sort before "T" and belong to the date's first bucket.
  ASSERT_EQ(has("2025-03-20"), 1);
  exec("UPDATE activity_events SET ts_end = '2025-03-20T07:00:00Z' WHERE id = 't1'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM report_buckets"), stored - 1);
  exec("UPDATE activity_events SET ts_start = '2025-03-20 23:00:00' WHERE id = 't1'");
  EXPECT_EQ(has("2025-03-20"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM report_buckets"), stored - 2);
  // A write that leaves the digested columns alone keeps every digest.
  exec("UPDATE activity_events SET url_domain = 'a.com' WHERE id = 't1'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM report_buckets"), stored - 2);
  exec("DELETE FROM report_apps WHERE num = 1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM report_buckets"), 0);
}

TEST_F(ReportDigest, ARangeOfDecadesDigestsOnlyTheRecordedHours) {
  ZoneGuard zone("Europe/Berlin");
  event("2025-03-20T10:00:00+00:00", "2025-03-20T10:30:00+00:00", "app0");
  event("2025-03-22T08:00:00Z", "2025-03-22T09:00:00Z", "app2", 1);
  const Day first = report_time::parse_day("1990-01-01").value(), last = report_time::parse_day("2060-12-31").value();
  DigestGuard restore;
  report_digest::set_enabled(false);
  auto rows = get_custom_range_report(*db_, first, last, "a", "b");
  report_digest::set_enabled(true);
  auto digests = get_custom_range_report(*db_, first, last, "a", "b");
  ASSERT_TRUE(rows.ok() && digests.ok());
  EXPECT_EQ(to_compact(to_json(*digests)), to_compact(to_json(*rows)));
  // From the bucket of the first start to that of the last: 10:00 of the
  // 20th to 08:00 of the 22nd.
  EXPECT_EQ(count("SELECT COUNT(*) FROM report_buckets"), 14 + 24 + 9);
  exec("DELETE FROM activity_events");
  EXPECT_EQ(count("SELECT COUNT(*) FROM report_buckets"), 14 + 24 + 9 - 2);
  auto empty = get_custom_range_report(*db_, first, last, "a", "b");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->total_active_sec, 0u);
  EXPECT_TRUE(empty->daily_breakdown.empty());
}

TEST_F(ReportDigest, DigestsThatCannotBeStoredStillAnswerAndLeaveNoTransaction) {
  generate(3);
  ZoneGuard zone("Asia/Kathmandu");
  exec("CREATE TRIGGER refuse BEFORE INSERT ON report_buckets BEGIN SELECT RAISE(ABORT, 'read-only'); END");
  expect_same("unstorable");
  EXPECT_EQ(count("SELECT COUNT(*) FROM report_buckets"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM report_apps"), 0);
  auto g = db_->lock();
  EXPECT_NE(sqlite3_get_autocommit(g->raw()), 0);
  // Inside a caller's transaction the caller's writes stay.
  ASSERT_TRUE(g->exec("BEGIN IMMEDIATE; INSERT INTO check_ins (date, is_valid, created_at) VALUES ('2025-03-20', 1, 'x')").ok());
  auto totals = get_day_totals(g.conn(), "2025-03-20");
  ASSERT_TRUE(totals.ok()) << totals.error();
  ASSERT_TRUE(g->exec("COMMIT").ok());
  auto s = g->prepare("SELECT COUNT(*) FROM check_ins");
  ASSERT_TRUE(s.ok() && *s->step());
  EXPECT_EQ(s->col_int(0), 1);
}

}  // namespace
}  // namespace dw
