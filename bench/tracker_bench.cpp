// The cost of one tracker tick with the scripted platform: a steady tick (the
// same window again: one UPDATE) and a switch tick (close, icon reuse, upsert,
// insert).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "database/schema.h"
#include "tracker/tracker_state.h"

namespace {

using namespace dw;

// A tracker on a scratch database whose platform, clock and foreground window are all fields of
// this struct. Each step moves both clocks by exactly two seconds and reports whatever `window`
// holds at that moment.
struct Bench {
  std::filesystem::path dir;
  std::shared_ptr<TrackerHandle> tracker;
  Timestamp now = *parse_rfc3339("2024-03-05T10:00:00Z");
  MonoTime mono{};
  platform::WindowSample window{1, "editor", 4242, "/usr/bin/code"};

  Bench() {
    // /dev/shm keeps the database on memory-backed storage where it exists, keeping disk latency
    // out of the tick figure.
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    // The process id keeps concurrent runs apart. remove_all clears whatever an earlier run with
    // the same id left.
    dir = base / ("dw-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto db = *create_database(dir / "dayweaver.db");
    auto p = std::make_shared<platform::Platform>();
    p->window.foreground = [this] { return std::optional(window); };
    p->idle.idle_seconds = [] { return std::uint64_t{0}; };
    p->icons.icon_for = [](const std::string&, const std::string&) {
      return std::optional(platform::Bitmap{1, 1, {1, 2, 3, 255}});
    };
    tracker = make_tracker(p, dir, db, Clock{[this] { return now; }, [this] { return mono; }});
    // One sample before timing opens the first window, so a steady step measures only the update
    // of that window.
    tracker->state.start();
    tracker->state.sample();
  }
  ~Bench() { std::filesystem::remove_all(dir); }
  void step() {
    now += std::chrono::seconds(2);
    mono += std::chrono::seconds(2);
    tracker->state.sample();
  }
};

void BM_SteadyTick(benchmark::State& st) {
  Bench b;
  for (auto _ : st) b.step();
}
BENCHMARK(BM_SteadyTick);

void BM_SwitchTick(benchmark::State& st) {
  Bench b;
  bool flip = false;
  for (auto _ : st) {
    flip = !flip;
    // The executable path and the handle both change on every iteration, so each step closes one
    // window and opens the other.
    b.window.exe_path = flip ? "/usr/bin/zutty" : "/usr/bin/code";
    b.window.handle = flip ? 2 : 1;
    b.step();
  }
}
BENCHMARK(BM_SwitchTick);

}  // namespace
