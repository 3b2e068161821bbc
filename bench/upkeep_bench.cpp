// Work that must not stop the tracker: the first detected-applications list
// after a restore page, the first heatmap and all-time figures on a history
// without digests, the first all-time figure after a start, clearing the
// activity or the game data, a backup, the events feed in parts, and a
// scripted restore of the whole history followed by the pages a user opens
// next. Each runs on a scratch copy of the generated history
// (generated_history.h) while the tracker ticks and a probe takes the write
// lock every 50 ms (write_watch.h): `longest_tick_ms` and
// `longest_lock_wait_ms` are what the writer went through; the command's own
// time is the benchmark's. Every figure is of a first time by design (a
// fresh copy each iteration), except where a counter says `warm`.
//
// BENCH_YEARS (default 1) sets the history's length.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "core/process_memory.h"
#include "database/sync_feeds.h"
#include "generated_history.h"
#include "write_watch.h"

namespace {

using namespace dw;
using process_memory::reset_peak;
using process_memory::status_mb;
using bench::kLastDay;
using bench::WriteWatch;
using report_time::Day;
using Ms = std::chrono::milliseconds;

constexpr const char* kZone = "Asia/Shanghai";
constexpr int kPage = 5000;

int years() {
  const char* y = std::getenv("BENCH_YEARS");
  return y ? std::max(1, std::atoi(y)) : 1;
}

std::filesystem::path data_dir() {
  const char* dir = std::getenv("BENCH_DATA_DIR");
  return dir ? dir : ".";
}

void remove_db(const std::filesystem::path& p) {
  for (const char* side : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(p.string() + side);
}

// The generated history, made once and never written to afterwards.
const std::filesystem::path& pristine() {
  static const std::filesystem::path p = [] {
    setenv("TZ", kZone, 1);
    tzset();
    auto path = data_dir() / ("upkeep-" + std::to_string(years()) + "y.db");
    if (!std::filesystem::exists(path)) {
      bench::generate_history(path, 365 * years());
      // Closed and checkpointed: a copy of the main file is the whole history.
    }
    return path;
  }();
  return p;
}

// A fresh copy of the history to write to; with `digests` false its report
// digests are gone (as after a full restore, or in a file of an older version).
bench::World scratch(bool digests) {
  const auto src = pristine();
  const auto dst = data_dir() / "upkeep-scratch.db";
  remove_db(dst);
  std::filesystem::copy_file(src, dst);
  auto w = bench::open_database(dst, 4);
  if (!digests) {
    auto g = w.db->lock();
    if (!g->exec("DELETE FROM report_buckets; DELETE FROM report_bucket_changes").ok()) std::abort();
  }
  return w;
}

struct Answer {
  bool ok = false;
  std::string json;
};

Answer call(bench::World& w, const char* name, const Json& args = Json::object()) {
  std::promise<Answer> done;
  dispatch(*w.dispatcher, name, args, [&](bool ok, std::string json) { done.set_value({ok, std::move(json)}); });
  return done.get_future().get();
}

// Runs the command and answers its time in milliseconds.
double timed(benchmark::State& s, bench::World& w, const char* name, const Json& args = Json::object()) {
  const auto t0 = std::chrono::steady_clock::now();
  auto a = call(w, name, args);
  const double ms = WriteWatch::since(t0);
  if (!a.ok) s.SkipWithError((std::string(name) + ": " + a.json.substr(0, 200)).c_str());
  return ms;
}

void watched(benchmark::State& s, const WriteWatch& watch) {
  s.counters["longest_tick_ms"] = watch.longest_tick_ms();
  s.counters["longest_lock_wait_ms"] = watch.longest_lock_wait_ms();
}

// Stores every digest of the history, as a warm application has them.
void warm_digests(benchmark::State& s, bench::World& w) {
  const Day last = *report_time::parse_day(kLastDay);
  (void)timed(s, w, "get_heatmap_data",
              {{"startDate", report_time::format_day(last - 365 * years())}, {"endDate", kLastDay}});
  (void)timed(s, w, "get_total_focus_seconds");
}

// A page of 5,000 events of the kind the service sends: new ids, starts in
// the middle of the history, the applications of the generated mix.
Json restore_page() {
  std::mt19937 rng(7);
  std::geometric_distribution<int> skew(0.03);
  std::uniform_int_distribution<int> len(5, 30);
  report_time::LocalZone zone;
  std::int64_t t = zone.day_start(*report_time::parse_day(kLastDay) - 100) + 3 * 3600;
  Json events = Json::array();
  for (int k = 0; k < kPage; ++k) {
    const int secs = len(rng);
    events.push_back({{"id", "restored-" + std::to_string(k)},
                      {"tsStart", report_time::format_stored(t)},
                      {"tsEnd", report_time::format_stored(t + secs)},
                      {"appId", "app" + std::to_string(std::min(skew(rng), bench::kApps - 1))},
                      {"windowTitleHash", nullptr},
                      {"urlDomain", nullptr},
                      {"inputActive", true},
                      {"idle", false}});
    t += secs;
  }
  return Json{{"data", Json{{"events", events}}}};
}

// The detected applications right after a restore page. The page itself
// holds the write lock as it must: its time and the tick's longest wait
// during it are `page_ms` and `page_longest_tick_ms`; the other figures are
// of the list that follows.
void BM_DetectedAppsAfterRestorePage(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    auto w = scratch(true);
    (void)timed(s, w, "get_detected_apps");
    WriteWatch watch(w.db, w.now);
    s.counters["page_ms"] = timed(s, w, "import_restore_data", restore_page());
    s.counters["page_longest_tick_ms"] = watch.longest_tick_ms();
    watch.reset();
    s.ResumeTiming();
    s.SetIterationTime(timed(s, w, "get_detected_apps") / 1000);
    watch.stop();
    watched(s, watch);
  }
}

// The year's heatmap on a history without digests, then again (`warm_ms`).
void BM_FirstHeatmapWithoutDigests(benchmark::State& s) {
  const Day last = *report_time::parse_day(kLastDay);
  const Json args = {{"startDate", report_time::format_day(last - 364)}, {"endDate", kLastDay}};
  for (auto _ : s) {
    s.PauseTiming();
    auto w = scratch(false);
    WriteWatch watch(w.db, w.now);
    s.ResumeTiming();
    s.SetIterationTime(timed(s, w, "get_heatmap_data", args) / 1000);
    s.counters["warm_ms"] = timed(s, w, "get_heatmap_data", args);
    watch.stop();
    watched(s, watch);
  }
}

// The all-time figures on a history without digests: the focus total, an
// evaluation of the achievements and the database information, one after
// the other (the time is the three together).
void BM_FirstAllTimeWithoutDigests(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    auto w = scratch(false);
    WriteWatch watch(w.db, w.now);
    s.ResumeTiming();
    const double focus = timed(s, w, "get_total_focus_seconds");
    const double eval = timed(s, w, "evaluate_achievements");
    const double info = timed(s, w, "get_database_info");
    s.SetIterationTime((focus + eval + info) / 1000);
    s.counters["focus_ms"] = focus;
    s.counters["evaluate_ms"] = eval;
    s.counters["info_ms"] = info;
    watch.stop();
    watched(s, watch);
  }
}

// The first all-time figure after a start, with every digest stored: the
// database and dispatcher are opened afresh for each iteration. Arg 1: with
// the copy of the day totals that an earlier run kept in the file; Arg 0:
// without one (the first start of this version on an existing history).
void BM_FirstAllTimeAfterStart(benchmark::State& s) {
  const auto path = [&] {
    auto w = scratch(true);
    warm_digests(s, w);
    return w.db->path();
  }();
  std::vector<double> evals;
  for (auto _ : s) {
    s.PauseTiming();
    if (s.range(0) == 0) {
      auto w = bench::open_database(path, 1);
      auto g = w.db->lock();
      (void)g->exec("DELETE FROM report_history");  // a version without the copy has no such table
    }
    auto w = bench::open_database(path, 4);
    s.ResumeTiming();
    s.SetIterationTime(timed(s, w, "get_total_focus_seconds") / 1000);
    s.PauseTiming();
    evals.push_back(timed(s, w, "evaluate_achievements"));
    s.ResumeTiming();
  }
  std::sort(evals.begin(), evals.end());
  s.counters["then_evaluate_median_ms"] = evals.empty() ? 0 : evals[evals.size() / 2];
}

// Clearing the activity: `peak_MB` is the process's peak resident memory
// during the call (its high-water mark reset before), `grew_MB` the growth
// over what it held before, `wal_MB` the log left behind.
void BM_ClearActivity(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    auto w = scratch(true);
    // The clear holds the write lock as it must: the tick's wait is its
    // length, so no tracker runs here.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double base = status_mb("VmRSS");
    s.ResumeTiming();
    s.SetIterationTime(timed(s, w, "clear_data", {{"scope", "activity"}}) / 1000);
    s.counters["peak_MB"] = status_mb("VmHWM");
    s.counters["grew_MB"] = status_mb("VmHWM") - base;
    std::error_code ec;
    const auto wal = std::filesystem::file_size(w.db->path().string() + "-wal", ec);
    s.counters["wal_MB"] = ec ? 0.0 : static_cast<double>(wal) / (1024 * 1024);
    s.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(w.db->path())) / (1024 * 1024);
  }
}

// Clearing the game data, which frees a few pages of the history's file,
// while the tracker ticks: the writer's longest wait is what the clear held
// it for; `file_MB` the file left behind.
void BM_ClearGamification(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    auto w = scratch(true);
    WriteWatch watch(w.db, w.now);
    s.ResumeTiming();
    s.SetIterationTime(timed(s, w, "clear_data", {{"scope", "gamification"}}) / 1000);
    watch.stop();
    watched(s, watch);
    s.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(w.db->path())) / (1024 * 1024);
  }
}

// A backup while the tracker ticks; `peak_MB` as for the clear.
void BM_Backup(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    auto w = scratch(true);
    const auto dest = data_dir() / "upkeep-backup.db";
    remove_db(dest);
    WriteWatch watch(w.db, w.now);
    std::ofstream("/proc/self/clear_refs") << "5";
    s.ResumeTiming();
    s.SetIterationTime(timed(s, w, "backup_database", {{"destPath", dest.string()}}) / 1000);
    s.counters["peak_MB"] = status_mb("VmHWM");
    watch.stop();
    watched(s, watch);
    remove_db(dest);
  }
}

// The whole events table in parts of 5,000, each continuing after the last
// event of the one before; `part_p50_ms`, `part_p99_ms` and `part_max_ms`
// are of the parts.
void BM_EventsFeedInParts(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    auto w = scratch(true);
    WriteWatch watch(w.db, w.now);
    s.ResumeTiming();
    std::vector<double> parts;
    Json args = {{"since", nullptr}, {"limit", kPage}};
    double total = 0;
    for (;;) {
      const auto t0 = std::chrono::steady_clock::now();
      auto a = call(w, "get_events_since", args);
      parts.push_back(WriteWatch::since(t0));
      total += parts.back();
      if (!a.ok) return s.SkipWithError(a.json.c_str());
      auto list = parse_json(a.json);
      if (!list.ok() || list->size() < static_cast<std::size_t>(kPage)) break;
      args["afterId"] = list->back()["id"];
    }
    s.SetIterationTime(total / 1000);
    watch.stop();
    watched(s, watch);
    std::sort(parts.begin(), parts.end());
    s.counters["parts"] = static_cast<double>(parts.size());
    s.counters["part_p50_ms"] = parts[parts.size() / 2];
    s.counters["part_p99_ms"] = parts[parts.size() * 99 / 100];
    s.counters["part_max_ms"] = parts.back();
  }
}

// The scripted run: the whole history restored page by page into a fresh
// database (the application list with the first page), then the pages a
// user opens next: categories, heatmap, profile, achievements. The tracker
// ticks every 100 ms and the window switches every second. The figures are
// of the restore (`restore_*`) and of the pages after it (`open_*`).
void BM_ScriptedRestoreThenOpen(benchmark::State& s) {
  auto source = scratch(true);
  const Day last = *report_time::parse_day(kLastDay);
  for (auto _ : s) {
    const auto path = data_dir() / "upkeep-restored.db";
    remove_db(path);
    auto w = bench::open_database(path, 4);
    WriteWatch watch(w.db, w.now, Ms(100), 10);
    std::optional<std::string> after;
    Json apps = Json::array();
    for (int i = 0; i < bench::kApps; ++i) {
      const std::string id = "app" + std::to_string(i);
      apps.push_back({{"appId", id}, {"processName", i < 12 ? bench::kNamed[i] : "tool" + std::to_string(i) + ".exe"},
                      {"displayName", "App " + std::to_string(i)}, {"iconPath", nullptr}, {"bundleId", nullptr},
                      {"bundlePath", nullptr}, {"exePath", nullptr}, {"desktopId", nullptr}});
    }
    std::vector<double> page_ms;
    const auto t0 = std::chrono::steady_clock::now();
    for (;;) {
      auto rows = get_events_part(*source.db, std::nullopt, after, kPage);
      if (!rows.ok()) return s.SkipWithError(rows.error().c_str());
      if (rows->empty()) break;
      Json data = Json::object();
      if (!after) data["apps"] = apps;
      Json events = Json::array();
      for (const auto& e : *rows) events.push_back(to_json(e));
      data["events"] = std::move(events);
      after = rows->back().id;
      const auto p0 = std::chrono::steady_clock::now();
      if (!call(w, "import_restore_data", {{"data", std::move(data)}}).ok) return s.SkipWithError("import failed");
      page_ms.push_back(WriteWatch::since(p0));
      if (rows->size() < static_cast<std::size_t>(kPage)) break;
    }
    s.counters["restore_s"] = WriteWatch::since(t0) / 1000;
    std::sort(page_ms.begin(), page_ms.end());
    s.counters["restore_pages"] = static_cast<double>(page_ms.size());
    s.counters["restore_page_p50_ms"] = page_ms.empty() ? 0 : page_ms[page_ms.size() / 2];
    s.counters["restore_page_p90_ms"] = page_ms.empty() ? 0 : page_ms[page_ms.size() * 9 / 10];
    s.counters["restore_page_max_ms"] = page_ms.empty() ? 0 : page_ms.back();
    s.counters["restore_longest_tick_ms"] = watch.longest_tick_ms();
    s.counters["restore_longest_lock_wait_ms"] = watch.longest_lock_wait_ms();
    watch.reset();
    const auto o0 = std::chrono::steady_clock::now();
    const Json span = {{"startDate", report_time::format_day(last - 364)}, {"endDate", kLastDay}};
    const std::vector<std::pair<const char*, Json>> opened = {
        {"get_categories", Json::object()},         {"get_detected_apps", Json::object()},
        {"get_heatmap_data", span},                 {"get_usage_days", Json::object()},
        {"get_total_focus_seconds", Json::object()}, {"get_gamification_stats", Json::object()},
        {"get_level_infos", Json::object()},         {"get_recent_point_logs", {{"limit", 20}}},
        {"get_protection_shields", Json::object()}, {"get_achievements_with_status", Json::object()},
        {"check_and_notify_achievements", Json::object()}, {"get_database_info", Json::object()}};
    for (const auto& [name, args] : opened) {
      const double ms = timed(s, w, name, args);
      s.counters[std::string("open_") + name + "_ms"] = ms;
      std::this_thread::sleep_for(Ms(300));
    }
    s.counters["open_s"] = WriteWatch::since(o0) / 1000;
    watch.stop();
    s.counters["open_longest_tick_ms"] = watch.longest_tick_ms();
    s.counters["open_longest_lock_wait_ms"] = watch.longest_lock_wait_ms();
    s.SetIterationTime(WriteWatch::since(t0) / 1000);
    w = {};
    remove_db(path);
  }
}

#define UPKEEP(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)
UPKEEP(BM_DetectedAppsAfterRestorePage);
UPKEEP(BM_FirstHeatmapWithoutDigests);
UPKEEP(BM_FirstAllTimeWithoutDigests);
BENCHMARK(BM_FirstAllTimeAfterStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Arg(1)->Arg(0);
UPKEEP(BM_ClearActivity);
UPKEEP(BM_ClearGamification);
UPKEEP(BM_Backup);
UPKEEP(BM_EventsFeedInParts);
UPKEEP(BM_ScriptedRestoreThenOpen);

}  // namespace
