// Report commands on a generated year of history, beside the same figures
// computed by plain SQL statements written the straightforward way (local-date
// predicates, LIKE joins over the rules), for comparison.
//
// The history: 365 local days ending 2026-03-10 in Asia/Shanghai, about 3,000
// events a day from 07:00, 300 applications (some matching the default rules,
// a few pinned), browser events with domains and page titles, one in ten idle.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>

#include "generated_history.h"
#include "commands/dispatcher.h"
#include "core/time.h"
#include "database/database.h"
#include "database/report_time.h"
#include "database/reports.h"
#include "database/schema.h"

namespace {

using namespace dw;
using bench::kLastDay;

// Together with kLastDay this spans the whole generated history: the generator starts at kLastDay
// − 365 + 1, which is 2025-03-11, the kFirstDay below.
constexpr int kDays = 365;
// Set as TZ before the history is opened, so the generator's local days and every 'localtime'
// modifier in the plain statements use this zone.
constexpr const char* kZone = "Asia/Shanghai";
constexpr const char* kFirstDay = "2025-03-11";
constexpr const char* kDay = "2025-11-12";  // a Wednesday in the middle of the year

// A file already at this path is opened as it stands and never regenerated, so a history from an
// earlier run is reused whatever its length.
std::filesystem::path data_path() {
  const char* dir = std::getenv("BENCH_DATA_DIR");
  return std::filesystem::path(dir ? dir : ".") / "reports-year.db";
}

using bench::World;

// The function-local static is built once, on the first benchmark that needs it. TZ and tzset()
// come before open_world so that generation and the dispatcher's noon-of-the-last-day clock both
// see the zone. The dispatcher gets two workers.
World& world() {
  static World w = [] {
    setenv("TZ", kZone, 1);
    tzset();
    return bench::open_world(data_path(), kDays, 2);
  }();
  return w;
}

void run_command(benchmark::State& state, const char* name, Json args) {
  World& w = world();
  // A first call stores whatever digests are missing (a freshly generated
  // year has none): that one-off cost is BM_Heatmap365ColdDigests's, not a
  // warm figure.
  {
    std::promise<bool> done;
    dispatch(*w.dispatcher, name, args, [&](bool ok, std::string) { done.set_value(ok); });
    if (!done.get_future().get()) state.SkipWithError("command failed");
  }
  // Each iteration waits on its own promise, so capturing `done` by reference is fine: the
  // callback has run before the next loop pass.
  for (auto _ : state) {
    std::promise<std::pair<bool, std::size_t>> done;
    dispatch(*w.dispatcher, name, args, [&](bool ok, std::string json) { done.set_value({ok, json.size()}); });
    auto [ok, size] = done.get_future().get();
    if (!ok) state.SkipWithError("command failed");
    // Only the answer's length is kept. Passing it to DoNotOptimize keeps the answer counted as
    // used.
    benchmark::DoNotOptimize(size);
  }
}

// Runs each statement with its parameters and steps through every row.
void run_sql(benchmark::State& state, std::vector<std::pair<std::string, std::vector<std::string>>> statements) {
  // The database guard is held for the whole iteration, so all statements of one figure run back
  // to back under one lock.
  World& w = world();
  for (auto _ : state) {
    auto g = w.db->lock();
    long rows = 0;
    for (const auto& [sql, params] : statements) {
      // Statements are prepared inside the timed loop, so preparing is part of each plain figure.
      auto s = g->prepare(sql);
      if (!s.ok()) {
        state.SkipWithError(s.error().c_str());
        return;
      }
      // Parameters bind as text to ?1, ?2 … in order. Statements with an empty list, like the
      // streaks one, bind nothing.
      for (std::size_t i = 0; i < params.size(); ++i) s->bind(static_cast<int>(i + 1), params[i]);
      while (true) {
        auto r = s->step();
        if (!r.ok() || !*r) break;
        ++rows;
      }
    }
    benchmark::DoNotOptimize(rows);
  }
}

// Whole seconds between an event's end and start. strftime('%s') drops the ".250" fraction that
// odd-numbered events carry, so 07:00:00.250 to 07:00:12 counts as 12.
#define SECS "strftime('%s', e.ts_end) - strftime('%s', e.ts_start)"
#define SECS_NOALIAS "strftime('%s', ts_end) - strftime('%s', ts_start)"
// A rule matches when its pattern appears anywhere in the process name, through LIKE with
// wildcards on both sides (case-insensitive for ASCII). A user's own category is joined beside it,
// so the category choice can prefer the user's pick.
#define ATTR_JOIN                                                                                   \
  " FROM activity_events e JOIN apps a ON e.app_id = a.app_id LEFT JOIN user_app_categories u ON " \
  "a.app_id = u.app_id LEFT JOIN rules r ON a.process_name LIKE '%' || r.pattern || '%' AND r.match_type = 'process'"
// The stored timestamp is shifted to local time before its date is taken. Because the column sits
// inside functions, the predicate is computed for every row instead of being a range over
// ts_start.
#define LOCAL_DATE "date(datetime(ts_start, 'localtime'))"
#define E_LOCAL_DATE "date(datetime(e.ts_start, 'localtime'))"

// Gives a local day's start and end as stored timestamp text. Callers compare them as strings with
// ts_start >= ?1 AND ts_start < ?2, so the day is half-open.
std::pair<std::string, std::string> bounds(const char* day) {
  auto [a, b] = local_day_bounds(*parse_date(day));
  return {timestamp_stored_text(a), timestamp_stored_text(b)};
}

// With local_range, a and b are timestamp bounds. Without it they are dates compared to
// date(e.ts_start), the stored value's own date and not the local one. The window SUM over the
// grouped sums is computed before LIMIT 10, so grand_total covers every app, not only the ten
// returned.
std::vector<std::pair<std::string, std::vector<std::string>>> plain_top_apps(const std::string& a, const std::string& b,
                                                                             bool local_range) {
  std::string where = local_range ? "e.ts_start >= ?1 AND e.ts_start < ?2" : "date(e.ts_start) BETWEEN ?1 AND ?2";
  return {{"SELECT a.app_id, a.process_name, a.display_name, a.icon_path, SUM(" SECS ") AS total_sec, SUM(SUM(" SECS
           ")) OVER () AS grand_total FROM activity_events e JOIN apps a ON e.app_id = a.app_id WHERE " +
               where + " AND e.idle = 0 GROUP BY a.app_id ORDER BY total_sec DESC LIMIT 10",
           {a, b}}};
}

// An event's category is the user's pick, else a matching rule's, else 'cat_other'. A category
// with no row in categories falls back to the fixed name and colour shown.
std::pair<std::string, std::vector<std::string>> plain_categories(const std::string& a, const std::string& b,
                                                                  bool local_range) {
  std::string where = local_range ? "e.ts_start >= ?1 AND e.ts_start < ?2" : "date(e.ts_start) BETWEEN ?1 AND ?2";
  return {"SELECT COALESCE(c.category_id, 'cat_other'), COALESCE(c.name, '其他'), COALESCE(c.color, '#666666'), SUM(" SECS
          ") AS total_sec" ATTR_JOIN
          " LEFT JOIN categories c ON c.category_id = COALESCE(u.category_id, r.category_id, 'cat_other') WHERE " +
              where + " AND e.idle = 0 GROUP BY COALESCE(c.category_id, 'cat_other') ORDER BY total_sec DESC",
          {a, b}};
}

// Seven statements over dates a..b inclusive: active and idle seconds, focus seconds in the three
// named categories, top apps, categories, completed goals, unlocked achievements and valid
// check-ins. The top-apps and categories statements take the date-based, non-local form.
std::vector<std::pair<std::string, std::vector<std::string>>> plain_span(const std::string& a, const std::string& b) {
  return {{"SELECT COALESCE(SUM(CASE WHEN idle = 0 THEN " SECS_NOALIAS " ELSE 0 END), 0), COALESCE(SUM(CASE WHEN idle = 1 "
           "THEN " SECS_NOALIAS " ELSE 0 END), 0) FROM activity_events WHERE " LOCAL_DATE " BETWEEN ?1 AND ?2",
           {a, b}},
          {"SELECT COALESCE(SUM(" SECS "), 0)" ATTR_JOIN " WHERE " E_LOCAL_DATE
           " BETWEEN ?1 AND ?2 AND e.idle = 0 AND COALESCE(u.category_id, r.category_id) IN ('cat_dev', 'cat_design', "
           "'cat_docs')",
           {a, b}},
          plain_top_apps(a, b, false)[0],
          plain_categories(a, b, false),
          {"SELECT COUNT(*) FROM goal_progress WHERE date BETWEEN ?1 AND ?2 AND completed = 1", {a, b}},
          {"SELECT COUNT(*) FROM user_achievements WHERE date(unlocked_at) BETWEEN ?1 AND ?2", {a, b}},
          {"SELECT COUNT(*) FROM check_ins WHERE date BETWEEN ?1 AND ?2 AND is_valid = 1", {a, b}}};
}

// ---- ours, through the dispatcher ----

void BM_DailySummary(benchmark::State& s) { run_command(s, "get_daily_summary", {{"date", kDay}}); }
void BM_Timeline(benchmark::State& s) { run_command(s, "get_timeline", {{"date", kDay}}); }
// Ten apps, as in the plain statement's LIMIT 10.
void BM_TopApps(benchmark::State& s) { run_command(s, "get_top_apps", {{"date", kDay}, {"limit", 10}}); }
void BM_PageStats(benchmark::State& s) { run_command(s, "get_page_stats", {{"date", kDay}}); }
void BM_DomainStats(benchmark::State& s) { run_command(s, "get_domain_stats", {{"date", kDay}}); }
// Calls get_today_totals directly rather than through the dispatcher, at w.now (noon of the last
// day). There is no JSON and no warm-up call.
void BM_TodayTotals(benchmark::State& s) {
  World& w = world();
  for (auto _ : s) {
    auto t = get_today_totals(*w.db, w.now);
    if (!t.ok()) s.SkipWithError("failed");
    benchmark::DoNotOptimize(t);
  }
}
// 2025-11-10 is the Monday of kDay's week. The plain figure covers 2025-11-10 through 2025-11-16.
void BM_WeeklyReport(benchmark::State& s) { run_command(s, "get_weekly_report", {{"weekStart", "2025-11-10"}}); }
// November 2025 holds kDay. The plain figure covers 2025-11-01 through 2025-11-30.
void BM_MonthlyReport(benchmark::State& s) { run_command(s, "get_monthly_report", {{"year", 2025}, {"month", 11}}); }
void BM_Heatmap365(benchmark::State& s) {
  run_command(s, "get_heatmap_data", {{"startDate", kFirstDay}, {"endDate", kLastDay}});
}
// The generator draws app numbers from a geometric distribution, where 0 is the most likely value,
// so app0 has the most events.
void BM_AppTrend(benchmark::State& s) { run_command(s, "get_app_weekly_trend", {{"appId", "app0"}}); }
void BM_Export365(benchmark::State& s) {
  run_command(s, "export_data", {{"format", "csv"}, {"startDate", kFirstDay}, {"endDate", kLastDay}});
}

// The one-off cost of digesting a year: the 365-day heatmap with no digest
// stored (they are built from the rows and stored on the way).
void BM_Heatmap365ColdDigests(benchmark::State& s) {
  World& w = world();
  const Json args = {{"startDate", kFirstDay}, {"endDate", kLastDay}};
  for (auto _ : s) {
    s.PauseTiming();
    {
      // The stored digests are deleted outside the timed part. The guard's scope closes before the
      // command is dispatched, so the lock is not held while it runs.
      auto g = w.db->lock();
      if (!g->exec("DELETE FROM report_buckets").ok()) s.SkipWithError("delete failed");
    }
    s.ResumeTiming();
    std::promise<bool> done;
    dispatch(*w.dispatcher, "get_heatmap_data", args, [&](bool ok, std::string) { done.set_value(ok); });
    if (!done.get_future().get()) s.SkipWithError("command failed");
  }
}

// ---- the plain statements ----

void BM_Plain_DailySummary(benchmark::State& s) {
  // Unlike most plain figures, this one uses half-open local-day bounds on ts_start rather than a
  // local-date predicate.
  auto [a, b] = bounds(kDay);
  auto st = plain_top_apps(a, b, true);
  st.insert(st.begin(), {"SELECT COALESCE(SUM(CASE WHEN idle = 0 THEN " SECS_NOALIAS
                         " ELSE 0 END), 0), COALESCE(SUM(CASE WHEN idle = 1 THEN " SECS_NOALIAS
                         " ELSE 0 END), 0) FROM activity_events WHERE ts_start >= ?1 AND ts_start < ?2",
                         {a, b}});
  st.push_back(plain_categories(a, b, true));
  // Events that overlap the day at all, including ones crossing either midnight. Both sides go
  // through strftime('%s'), so the comparison is numeric per row.
  st.push_back({"SELECT ts_start, ts_end, idle FROM activity_events WHERE strftime('%s', ts_end) > strftime('%s', ?1) "
                "AND strftime('%s', ts_start) < strftime('%s', ?2)",
                {a, b}});
  run_sql(s, st);
}
void BM_Plain_Timeline(benchmark::State& s) {
  // The LEFT JOIN keeps events whose app has no row in apps. The COALESCEs then fall back to the
  // event's app_id for id, process and display name.
  run_sql(s, {{"SELECT e.id, e.ts_start, e.ts_end, e.idle, e.url_domain, e.page_title, COALESCE(a.app_id, e.app_id), "
               "COALESCE(a.process_name, e.app_id), COALESCE(a.display_name, e.app_id), a.icon_path, a.bundle_id, "
               "a.bundle_path, a.exe_path, a.desktop_id FROM activity_events e LEFT JOIN apps a ON e.app_id = a.app_id "
               "WHERE date(datetime(e.ts_start, 'localtime')) = ?1 ORDER BY e.ts_start ASC",
               {kDay}}});
}
void BM_Plain_TopApps(benchmark::State& s) {
  auto [a, b] = bounds(kDay);
  run_sql(s, plain_top_apps(a, b, true));
}
void BM_Plain_PageStats(benchmark::State& s) {
  // Titles that are empty or only spaces are left out by TRIM, as are NULL domains and titles.
  run_sql(s, {{"SELECT url_domain, page_title, CAST(SUM(" SECS_NOALIAS ") AS INTEGER) AS duration, COUNT(*) FROM "
               "activity_events WHERE url_domain IS NOT NULL AND idle = 0 AND page_title IS NOT NULL AND "
               "TRIM(page_title) <> '' AND " LOCAL_DATE " = ?1 GROUP BY url_domain, page_title ORDER BY duration DESC",
               {kDay}}});
}
void BM_Plain_DomainStats(benchmark::State& s) {
  run_sql(s, {{"SELECT url_domain, CAST(SUM(" SECS_NOALIAS ") AS INTEGER) AS duration, COUNT(*) FROM activity_events "
               "WHERE url_domain IS NOT NULL AND idle = 0 AND " LOCAL_DATE " = ?1 GROUP BY url_domain ORDER BY duration DESC",
               {kDay}}});
}
// Both statements pick the last day through the local date, the day whose noon is the benchmarks'
// clock.
void BM_Plain_TodayTotals(benchmark::State& s) {
  run_sql(s, {{"SELECT COALESCE(SUM(CASE WHEN idle = 0 THEN " SECS_NOALIAS " ELSE 0 END), 0) FROM activity_events "
               "WHERE " LOCAL_DATE " = ?1",
               {kLastDay}},
              {"SELECT COALESCE(SUM(" SECS "), 0)" ATTR_JOIN " WHERE " E_LOCAL_DATE
               " = ?1 AND e.idle = 0 AND COALESCE(u.category_id, r.category_id) IN ('cat_dev', 'cat_design', 'cat_docs')",
               {kLastDay}}});
}
void BM_Plain_WeeklyReport(benchmark::State& s) {
  auto st = plain_span("2025-11-10", "2025-11-16");
  st.push_back({"SELECT " LOCAL_DATE " AS date, SUM(CASE WHEN idle = 0 THEN " SECS_NOALIAS
                " ELSE 0 END), SUM(CASE WHEN idle = 1 THEN " SECS_NOALIAS " ELSE 0 END) FROM activity_events WHERE " LOCAL_DATE
                " BETWEEN ?1 AND ?2 GROUP BY date ORDER BY date",
                {"2025-11-10", "2025-11-16"}});
  run_sql(s, st);
}
void BM_Plain_MonthlyReport(benchmark::State& s) {
  auto st = plain_span("2025-11-01", "2025-11-30");
  // %W numbers weeks with Monday as their first day, so 2025-11-10 through 2025-11-16 fall in one
  // group.
  st.push_back({"SELECT strftime('%W', datetime(ts_start, 'localtime')) AS week_num, COALESCE(SUM(CASE WHEN idle = 0 THEN "
                SECS_NOALIAS " ELSE 0 END), 0) FROM activity_events WHERE " LOCAL_DATE
                " BETWEEN ?1 AND ?2 GROUP BY week_num ORDER BY week_num",
                {"2025-11-01", "2025-11-30"}});
  st.push_back({"SELECT COALESCE(MAX(length), 0) FROM streaks", {}});
  run_sql(s, st);
}
void BM_Plain_Heatmap365(benchmark::State& s) {
  // The AVG gives 0.7 times the share of active rows in each hour. For example, 9 active rows out
  // of 10 give 0.63.
  run_sql(s, {{"SELECT date(ts_start, 'localtime') AS date, CAST(strftime('%H', ts_start, 'localtime') AS INTEGER) AS "
               "hour, SUM(CASE WHEN idle = 0 THEN " SECS_NOALIAS " ELSE 0 END), SUM(CASE WHEN idle = 1 THEN " SECS_NOALIAS
               " ELSE 0 END), COALESCE(AVG(CASE WHEN idle = 0 THEN 0.7 ELSE 0.0 END), 0.0) FROM activity_events WHERE "
               "date(ts_start, 'localtime') BETWEEN ?1 AND ?2 GROUP BY date, hour ORDER BY date, hour",
               {kFirstDay, kLastDay}}});
}
void BM_Plain_AppTrend(benchmark::State& s) {
  // date(?2, '-6 days') turns 2026-03-10 into 2026-03-04, so this covers seven local days through
  // the last one. No events are generated after it.
  run_sql(s, {{"SELECT " LOCAL_DATE " AS day, COALESCE(SUM(CAST(strftime('%s', ts_end) AS INTEGER) - "
               "CAST(strftime('%s', ts_start) AS INTEGER)), 0) FROM activity_events WHERE app_id = ?1 AND idle = 0 AND "
               LOCAL_DATE " >= date(?2, '-6 days') GROUP BY day ORDER BY day ASC",
               {"app0", kLastDay}}});
}
void BM_Plain_Export365(benchmark::State& s) {
  // One row per local date and app, newest day first and then longest duration.
  run_sql(s, {{"SELECT " E_LOCAL_DATE " AS date, a.display_name, COALESCE(c.name, '其他'), SUM(" SECS
               ") AS duration, COALESCE(c.score_default, 0.0)" ATTR_JOIN
               " LEFT JOIN categories c ON c.category_id = COALESCE(u.category_id, r.category_id, 'cat_other') WHERE "
               "e.idle = 0 AND " E_LOCAL_DATE " BETWEEN ?1 AND ?2 GROUP BY date, e.app_id ORDER BY date DESC, duration DESC",
               {kFirstDay, kLastDay}}});
}

// MeasureProcessCPUTime counts CPU on every thread of the process, the dispatcher's workers
// included, and UseRealTime reports wall time. PLAIN differs from OURS only by fixing one
// iteration.
#define OURS(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()
#define PLAIN(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1)
OURS(BM_DailySummary);
OURS(BM_Timeline);
OURS(BM_TopApps);
OURS(BM_PageStats);
OURS(BM_DomainStats);
OURS(BM_TodayTotals);
OURS(BM_WeeklyReport);
OURS(BM_MonthlyReport);
OURS(BM_Heatmap365);
OURS(BM_AppTrend);
OURS(BM_Export365);
// Three iterations, each starting with no digests stored.
BENCHMARK(BM_Heatmap365ColdDigests)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
PLAIN(BM_Plain_DailySummary);
PLAIN(BM_Plain_Timeline);
PLAIN(BM_Plain_TopApps);
PLAIN(BM_Plain_PageStats);
PLAIN(BM_Plain_DomainStats);
PLAIN(BM_Plain_TodayTotals);
PLAIN(BM_Plain_WeeklyReport);
PLAIN(BM_Plain_MonthlyReport);
PLAIN(BM_Plain_Heatmap365);
PLAIN(BM_Plain_AppTrend);
PLAIN(BM_Plain_Export365);

}  // namespace
