// Requests a caller can send that once made the process do unbounded work:
// the events feed without a limit on a generated year of history (peak
// resident memory of the process, from a reset high-water mark), and the
// heatmap over the whole calendar 0000-01-01 to 9999-12-31 on an empty
// database, alone and sixteen at once ahead of a cheap status request.
//
// The year follows reports_bench.cpp: 3,000 events a day from 07:00 local
// (Asia/Shanghai), 300 applications, ending 2026-03-10; its file is shared
// with alltime_bench.cpp (BENCH_DATA_DIR/alltime-1y.db).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "core/process_memory.h"
#include "generated_history.h"
#include "tracker/tracker_state.h"

namespace {

using namespace dw;
using process_memory::reset_peak;
using process_memory::status_mb;

std::filesystem::path data_dir() {
  const char* dir = std::getenv("BENCH_DATA_DIR");
  return dir ? dir : ".";
}

bench::World& year() {
  static bench::World w = [] {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    return bench::open_world(data_dir() / "alltime-1y.db", 365, 4);
  }();
  return w;
}

struct Answer {
  bool ok = false;
  std::string json;
};

Answer call(Dispatcher& d, const char* name, const Json& args) {
  std::promise<Answer> done;
  dispatch(d, name, args, [&](bool ok, std::string json) { done.set_value({ok, std::move(json)}); });
  return done.get_future().get();
}

// One call of the events feed as the page would send it without a limit.
// peak_MB is the process's resident high-water mark during the call (the
// year's database pages included); answer_MB the answer's size; refused 1
// when it was refused.
void BM_EventsFeedWithoutLimit(benchmark::State& s) {
  bench::World& w = year();
  (void)call(*w.dispatcher, "get_kv_setting", {{"key", "warm"}});
  reset_peak();
  const double base = status_mb("VmRSS");
  Answer a;
  for (auto _ : s) a = call(*w.dispatcher, "get_events_since", {{"since", nullptr}});
  s.counters["peak_MB"] = status_mb("VmHWM");
  s.counters["grew_MB"] = status_mb("VmHWM") - base;
  s.counters["answer_MB"] = static_cast<double>(a.json.size()) / (1024 * 1024);
  s.counters["refused"] = a.ok ? 0 : 1;
}
BENCHMARK(BM_EventsFeedWithoutLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first part of 5,000 events, as the upload reads it.
void BM_EventsFeedFirstPart(benchmark::State& s) {
  bench::World& w = year();
  reset_peak();
  const double base = status_mb("VmRSS");
  Answer a;
  for (auto _ : s) a = call(*w.dispatcher, "get_events_since", {{"since", nullptr}, {"limit", 5000}});
  if (!a.ok) s.SkipWithError(a.json.c_str());
  s.counters["peak_MB"] = status_mb("VmHWM");
  s.counters["grew_MB"] = status_mb("VmHWM") - base;
  s.counters["answer_MB"] = static_cast<double>(a.json.size()) / (1024 * 1024);
}
BENCHMARK(BM_EventsFeedFirstPart)->Unit(benchmark::kMillisecond);

std::shared_ptr<Dispatcher> empty_database() {
  static const std::filesystem::path path = data_dir() / "refusals-empty.db";
  std::filesystem::remove(path);
  std::filesystem::remove(path.string() + "-wal");
  std::filesystem::remove(path.string() + "-shm");
  auto db = create_database(path);
  if (!db.ok()) std::abort();
  auto state = std::make_shared<AppState>();
  state->db = *db;
  state->tracker = make_tracker(std::make_shared<platform::Platform>(), data_dir(), state->db, state->clock);
  return make_dispatcher(state, 4);
}

const Json kWholeCalendar = {{"startDate", "0000-01-01"}, {"endDate", "9999-12-31"}};

// The heatmap over 0000-01-01 … 9999-12-31 on an empty database.
void BM_HeatmapWholeCalendar(benchmark::State& s) {
  auto d = empty_database();
  Answer a;
  for (auto _ : s) a = call(*d, "get_heatmap_data", kWholeCalendar);
  s.counters["refused"] = a.ok ? 0 : 1;
}
BENCHMARK(BM_HeatmapWholeCalendar)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Sixteen such heatmaps sent at once, then the tracking status: the time is
// the status's wait for an answer.
void BM_StatusBehindSixteenWholeCalendarHeatmaps(benchmark::State& s) {
  auto d = empty_database();
  for (auto _ : s) {
    std::vector<std::future<Answer>> heatmaps;
    std::vector<std::shared_ptr<std::promise<Answer>>> promises;
    for (int i = 0; i < 16; ++i) {
      auto p = std::make_shared<std::promise<Answer>>();
      heatmaps.push_back(p->get_future());
      dispatch(*d, "get_heatmap_data", kWholeCalendar, [p](bool ok, std::string json) { p->set_value({ok, json}); });
      promises.push_back(p);
    }
    const auto t0 = std::chrono::steady_clock::now();
    Answer status = call(*d, "get_tracking_status", Json::object());
    s.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!status.ok) s.SkipWithError("status failed");
    for (auto& h : heatmaps) h.wait();
  }
}
BENCHMARK(BM_StatusBehindSixteenWholeCalendarHeatmaps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
