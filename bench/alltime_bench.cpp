// All-time figures (achievements, focus totals, usage days, detected
// applications, database information, quests) on generated years of history,
// the tracker tick's longest wait for the database while long reads run, and a
// daily summary's while evaluations run.
//
// The history follows reports_bench.cpp: 3,000 events a day from 07:00 local
// (Asia/Shanghai), 300 applications, one in ten idle, ending 2026-03-10.
// BENCH_YEARS (default 1) sets its length; each length has its own file.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "commands/dispatcher.h"
#include "generated_history.h"
#include "tracker/tracker_state.h"

namespace {

using namespace dw;
using bench::kLastDay;

constexpr const char* kZone = "Asia/Shanghai";

int years() {
  const char* y = std::getenv("BENCH_YEARS");
  return y ? std::max(1, std::atoi(y)) : 1;
}

std::filesystem::path data_path() {
  const char* dir = std::getenv("BENCH_DATA_DIR");
  return std::filesystem::path(dir ? dir : ".") / ("alltime-" + std::to_string(years()) + "y.db");
}

using bench::World;

World& world() {
  static World w = [] {
    setenv("TZ", kZone, 1);
    tzset();
    return bench::open_world(data_path(), 365 * years(), 4);
  }();
  return w;
}

bool call(const char* name, const Json& args) {
  std::promise<bool> done;
  dispatch(*world().dispatcher, name, args, [&](bool ok, std::string) { done.set_value(ok); });
  return done.get_future().get();
}

// The whole events feed as the upload reads it: parts of 5,000 events, each
// after the last event of the one before (the feed answers no more at once).
bool read_events_feed() {
  std::optional<std::string> after;
  for (;;) {
    Json args = {{"since", nullptr}, {"limit", 5000}};
    if (after) args["afterId"] = *after;
    std::promise<std::optional<Json>> done;
    dispatch(*world().dispatcher, "get_events_since", args, [&](bool ok, std::string json) {
      auto parsed = parse_json(json);
      done.set_value(ok && parsed.ok() ? std::optional<Json>(std::move(*parsed)) : std::nullopt);
    });
    auto part = done.get_future().get();
    if (!part) return false;
    if (part->size() < 5000) return true;
    after = part->back()["id"].get<std::string>();
  }
}

void run_command(benchmark::State& state, const char* name, Json args = Json::object()) {
  world();
  if (!call(name, args)) state.SkipWithError("command failed");  // first call builds what is missing
  for (auto _ : state)
    if (!call(name, args)) state.SkipWithError("command failed");
}

void BM_CheckAndNotifyAchievements(benchmark::State& s) { run_command(s, "check_and_notify_achievements"); }
// The check when what it measures moved: the newest event grows by a minute
// before each call, as the tracker's ticks make it grow.
void BM_CheckAndNotifyAfterGrowth(benchmark::State& s) {
  World& w = world();
  auto grow = [&](int minutes) {
    auto g = w.db->lock();
    auto st = g->exec(fmt::format(
        "UPDATE activity_events SET ts_end = strftime('%Y-%m-%dT%H:%M:%S+00:00', ts_end, '{:+d} minutes') "
        "WHERE rowid = (SELECT rowid FROM activity_events ORDER BY ts_start DESC LIMIT 1)",
        minutes));
    if (!st.ok()) s.SkipWithError("grow failed");
  };
  if (!call("check_and_notify_achievements", Json::object())) s.SkipWithError("command failed");
  int grown = 0;
  for (auto _ : s) {
    s.PauseTiming();
    grow(1);
    ++grown;
    s.ResumeTiming();
    if (!call("check_and_notify_achievements", Json::object())) s.SkipWithError("command failed");
  }
  grow(-grown);
}
void BM_EvaluateAchievements(benchmark::State& s) { run_command(s, "evaluate_achievements"); }
void BM_TotalFocusSeconds(benchmark::State& s) { run_command(s, "get_total_focus_seconds"); }
void BM_UsageDays(benchmark::State& s) { run_command(s, "get_usage_days"); }
void BM_DetectedApps(benchmark::State& s) { run_command(s, "get_detected_apps"); }
void BM_DatabaseInfo(benchmark::State& s) { run_command(s, "get_database_info"); }
// Today's quests afresh each time: once completed they are no longer measured.
void BM_DailyQuests(benchmark::State& s) {
  World& w = world();
  for (auto _ : s) {
    s.PauseTiming();
    {
      auto g = w.db->lock();
      if (!g->exec("DELETE FROM daily_quests").ok()) s.SkipWithError("delete failed");
    }
    s.ResumeTiming();
    if (!call("get_daily_quests", Json::object())) s.SkipWithError("command failed");
  }
}
void BM_EventsFeedWhole(benchmark::State& s) {
  world();
  for (auto _ : s)
    if (!read_events_feed()) s.SkipWithError("command failed");
}

// The last day's summary, alone (Arg 0) or while achievement evaluations run
// back to back on another thread (Arg 1). The time is the mean call;
// `longest_ms` and `median_ms` are of the summaries, `evaluations` counts the
// evaluations that ran meanwhile.
void BM_DailySummaryBesideEvaluation(benchmark::State& s) {
  world();
  const Json args = {{"date", kLastDay}};
  // The first of each builds what is missing.
  if (!call("get_daily_summary", args) || !call("evaluate_achievements", Json::object()))
    s.SkipWithError("command failed");
  std::atomic<bool> done{false};
  std::atomic<long> evaluations{0};
  std::thread evaluator([&] {
    while (s.range(0) == 1 && !done.load())
      if (call("evaluate_achievements", Json::object())) ++evaluations;
  });
  std::vector<double> times;
  for (auto _ : s) {
    auto t0 = std::chrono::steady_clock::now();
    if (!call("get_daily_summary", args)) s.SkipWithError("command failed");
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  done = true;
  evaluator.join();
  std::sort(times.begin(), times.end());
  s.counters["longest_ms"] = times.empty() ? 0 : times.back();
  s.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
  s.counters["evaluations"] = static_cast<double>(evaluations.load());
}

// The tracker ticks every 20 ms on its own thread (the scripted platform
// switching between two windows, so every tick writes) while a year's export,
// the whole events feed and an achievement evaluation run side by side (Arg
// 7; the other args run them one at a time, or none). The figure is the
// longest tick; `ticks` counts them, `over_50ms` those longer than 50 ms;
// `longest_lock_wait_ms` is the longest wait of a probe that only takes the
// write lock.
void BM_TickWaitUnderLongReads(benchmark::State& s) {
  World& w = world();
  auto dir = std::filesystem::temp_directory_path() / ("dw-alltime-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::atomic<std::int64_t> clock_sec{std::chrono::duration_cast<std::chrono::seconds>(w.now.time_since_epoch()).count()};
  std::atomic<bool> flip{false};
  auto p = std::make_shared<platform::Platform>();
  p->window.foreground = [&] {
    bool f = flip.load();
    return std::optional(platform::WindowSample{f ? 2u : 1u, f ? "terminal" : "editor", 4242,
                                                f ? "/usr/bin/zutty" : "/usr/bin/code"});
  };
  p->idle.idle_seconds = [] { return std::uint64_t{0}; };
  p->icons.icon_for = [](const std::string&, const std::string&) {
    return std::optional(platform::Bitmap{1, 1, {1, 2, 3, 255}});
  };
  auto tracker = make_tracker(
      p, dir, w.db,
      Clock{[&] { return SysTime(std::chrono::seconds(clock_sec.load())); }, [] { return std::chrono::steady_clock::now(); }});
  tracker->state.start();
  double longest_ms = 0, longest_lock_ms = 0;
  long ticks = 0, over_50ms = 0;
  for (auto _ : s) {
    std::atomic<bool> done{false};
    std::thread ticker([&] {
      while (!done.load()) {
        clock_sec += 2;
        flip = !flip.load();
        auto t0 = std::chrono::steady_clock::now();
        tracker->state.sample();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        longest_ms = std::max(longest_ms, ms);
        if (ms > 50) ++over_50ms;
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    // Beside the ticks: how long taking the write lock alone waits.
    std::thread prober([&] {
      while (!done.load()) {
        auto t0 = std::chrono::steady_clock::now();
        { auto g = w.db->lock(); }
        longest_lock_ms = std::max(
            longest_lock_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
      }
    });
    // Arg bits: 1 the export, 2 the events feed, 4 the evaluation; 0 ticks
    // alone for five seconds.
    const int which = static_cast<int>(s.range(0));
    auto run = [which](int bit, const char* name, Json args) {
      return std::async(std::launch::async, [=] { return (which & bit) == 0 || call(name, args); });
    };
    auto a = run(1, "export_data", {{"format", "csv"}, {"startDate", "2020-01-01"}, {"endDate", kLastDay}});
    auto b = std::async(std::launch::async, [which] { return (which & 2) == 0 || read_events_feed(); });
    auto c = run(4, "evaluate_achievements", Json::object());
    if (which == 0) std::this_thread::sleep_for(std::chrono::seconds(5));
    bool ok = a.get() & b.get() & c.get();
    done = true;
    ticker.join();
    prober.join();
    if (!ok) s.SkipWithError("command failed");
  }
  tracker->state.stop();
  std::filesystem::remove_all(dir);
  // The ticks' events would pile up on the last day at every run and slow
  // the other figures down: leave the history as it was found.
  {
    auto g = w.db->lock();
    if (!g->exec("DELETE FROM activity_events WHERE app_id IN ('code', 'zutty'); "
                 "DELETE FROM apps WHERE app_id IN ('code', 'zutty')")
             .ok())
      s.SkipWithError("cleanup failed");
  }
  s.counters["longest_tick_ms"] = longest_ms;
  s.counters["ticks"] = static_cast<double>(ticks);
  s.counters["over_50ms"] = static_cast<double>(over_50ms);
  s.counters["longest_lock_wait_ms"] = longest_lock_ms;
}

#define ALLTIME(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()
ALLTIME(BM_CheckAndNotifyAchievements);
ALLTIME(BM_CheckAndNotifyAfterGrowth);
ALLTIME(BM_EvaluateAchievements);
ALLTIME(BM_TotalFocusSeconds);
ALLTIME(BM_UsageDays);
ALLTIME(BM_DetectedApps);
ALLTIME(BM_DatabaseInfo);
ALLTIME(BM_DailyQuests);
ALLTIME(BM_EventsFeedWhole)->Iterations(2);
ALLTIME(BM_DailySummaryBesideEvaluation)->Iterations(2000)->Arg(0)->Arg(1);
ALLTIME(BM_TickWaitUnderLongReads)->Iterations(1)->Arg(7)->Arg(0)->Arg(1)->Arg(2)->Arg(4);

}  // namespace
