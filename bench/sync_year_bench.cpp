// Synchronisation on a generated year of heavy use: what the native side does
// for the first upload after sign-in, for a steady 30-minute upload, and for a
// full restore into a fresh database. Each reports the rows it moved per
// second and the peak resident memory of this process while it ran
// ("peak_MB", measured from a reset high-water mark).
//
// The year: 365 days of 3,000 events from 08:00 UTC, 200 applications, every
// third event a browser page with its domain and title.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/json.h"
#include "core/process_memory.h"
#include "database/database.h"
#include "database/restore.h"
#include "database/schema.h"
#include "database/sync_feeds.h"
#include "records/sync.h"
#include "records/values.h"

namespace {

using namespace dw;
using process_memory::reset_peak;
using process_memory::status_mb;
using process_memory::peak_mb;

constexpr int kYearDays = 365;
constexpr int kEventsPerDay = 3000;
constexpr int kYearApps = 200;
constexpr int kRestorePage = 5000;

std::filesystem::path bench_file(const char* name) {
  const char* dir = std::getenv("BENCH_DATA_DIR");
  return std::filesystem::path(dir ? dir : ".") / name;
}

// Sets the peak and the growth over the memory held when the run began.
void report_memory(benchmark::State& state, double base) {
  state.counters["peak_MB"] = peak_mb();
  state.counters["grew_MB"] = peak_mb() - base;
}

std::string two(int n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

// "2025-mm-ddThh:mm:ss+00:00" for second s of day d of a 365-day year.
std::string stamp(int day, int second) {
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  while (day >= kMonthDays[month]) day -= kMonthDays[month++];
  return "2025-" + two(month + 1) + "-" + two(day + 1) + "T" + two(second / 3600) + ":" + two(second / 60 % 60) +
         ":" + two(second % 60) + "+00:00";
}

std::shared_ptr<Database> year() {
  static std::shared_ptr<Database> db = [] {
    auto path = bench_file("sync-year.db");
    const bool made = std::filesystem::exists(path);
    auto opened = create_database(path);
    if (!opened.ok()) std::abort();
    if (made) return *opened;
    auto g = (*opened)->lock();
    Conn& c = g.conn();
    (void)c.exec("PRAGMA synchronous = OFF");
    (void)c.exec("BEGIN");
    auto app = c.prepare("INSERT INTO apps (app_id, process_name, display_name, exe_path) VALUES (?1, ?2, ?3, ?4)");
    for (int i = 0; i < kYearApps; ++i) {
      const std::string id = "app" + std::to_string(i);
      app->bind_all(id, id + ".exe", "Application " + std::to_string(i), "/usr/bin/" + id);
      (void)app->run();
      (void)app->reset();
    }
    auto ev = c.prepare(
        "INSERT INTO activity_events (id, ts_start, ts_end, app_id, window_title_hash, url_domain, page_title, idle) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    unsigned seed = 7;
    for (int d = 0; d < kYearDays; ++d) {
      int t = 8 * 3600;
      for (int k = 0; k < kEventsPerDay; ++k) {
        seed = seed * 1103515245u + 12345u;
        const int length = 4 + static_cast<int>(seed >> 16) % 12;
        const int a = static_cast<int>((seed >> 8) % 7 == 0 ? (seed >> 4) % kYearApps : (seed >> 4) % 12);
        const bool page = k % 3 == 0;
        ev->bind_all("y" + std::to_string(d) + "-" + std::to_string(k), stamp(d, t), stamp(d, t + length),
                     "app" + std::to_string(a), "h" + std::to_string(seed % 100000));
        if (page) {
          ev->bind(6, "site" + std::to_string(seed % 40) + ".example.com");
          ev->bind(7, "Page " + std::to_string(seed % 400) + " of the site");
        } else {
          ev->bind(6, nullptr);
          ev->bind(7, nullptr);
        }
        ev->bind(8, (seed >> 12) % 10 == 0);
        (void)ev->run();
        (void)ev->reset();
        t += length;
      }
    }
    (void)c.exec("COMMIT");
    return *opened;
  }();
  return db;
}

constexpr std::int64_t kYearEvents = std::int64_t{kYearDays} * kEventsPerDay;

// The upload cursor of a steady upload on the last day at 12:00: the events
// feed starts at the local midnight before it.
const char* kSteadySince = "2025-12-30T23:59:59+00:00";

// Today's first upload: the whole events table in one feed answer, which the
// bridge hands to the page as one text.
void BM_FirstUploadOneAnswer(benchmark::State& state) {
  auto db = year();
  reset_peak();
  const double base = status_mb("VmRSS");
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto rows = get_events_since(*db, std::nullopt);
    std::string text = to_compact(to_json_list(*rows));
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  report_memory(state, base);
  state.counters["answer_MB"] = static_cast<double>(bytes) / (1024 * 1024);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kYearEvents) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FirstUploadOneAnswer)->Unit(benchmark::kMillisecond)->Iterations(2);

// The first upload as the application now reads it: parts of 5,000 events,
// each continuing after the last event of the one before.
void BM_FirstUploadInParts(benchmark::State& state) {
  auto db = year();
  reset_peak();
  const double base = status_mb("VmRSS");
  std::size_t largest = 0;
  std::int64_t parts = 0;
  for (auto _ : state) {
    std::optional<std::string> after;
    std::int64_t rows_read = 0;
    parts = 0;
    for (;;) {
      auto rows = get_events_part(*db, std::nullopt, after, 5000);
      if (!rows.ok()) return state.SkipWithError(rows.error().c_str());
      std::string text = to_compact(to_json_list(*rows));
      largest = std::max(largest, text.size());
      benchmark::DoNotOptimize(text);
      rows_read += static_cast<std::int64_t>(rows->size());
      ++parts;
      if (rows->size() < 5000) break;
      after = rows->back().id;
    }
    if (rows_read != kYearEvents) return state.SkipWithError("not every event was read");
  }
  report_memory(state, base);
  state.counters["answer_MB"] = static_cast<double>(largest) / (1024 * 1024);
  state.counters["parts"] = static_cast<double>(parts);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kYearEvents) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FirstUploadInParts)->Unit(benchmark::kMillisecond)->Iterations(2);

// A steady upload: the events since the cursor's local midnight.
void BM_SteadyUpload(benchmark::State& state) {
  auto db = year();
  reset_peak();
  const double base = status_mb("VmRSS");
  std::int64_t rows_sent = 0;
  for (auto _ : state) {
    auto rows = get_events_since(*db, std::string(kSteadySince));
    std::string text = to_compact(to_json_list(*rows));
    rows_sent = static_cast<std::int64_t>(rows->size());
    benchmark::DoNotOptimize(text);
  }
  report_memory(state, base);
  state.counters["rows"] = static_cast<double>(rows_sent);
}
BENCHMARK(BM_SteadyUpload)->Unit(benchmark::kMillisecond);

// A full restore into a fresh database: the year's events in pages of 5,000
// restore records, each page read from its JSON and imported.
void BM_FullRestore(benchmark::State& state) {
  auto source = year();
  // The pages as the service sends them, prepared once.
  static std::vector<std::string> pages = [&] {
    std::vector<std::string> out;
    auto rows = get_events_since(*source, std::nullopt);
    Json apps = Json::array();
    for (int i = 0; i < kYearApps; ++i) {
      const std::string id = "app" + std::to_string(i);
      apps.push_back(Json{{"appId", id}, {"processName", id + ".exe"}, {"displayName", id}, {"iconPath", nullptr},
                          {"bundleId", nullptr}, {"bundlePath", nullptr}, {"exePath", "/usr/bin/" + id},
                          {"desktopId", nullptr}});
    }
    Json page = Json::object();
    page["apps"] = apps;
    page["events"] = Json::array();
    for (const auto& e : *rows) {
      page["events"].push_back(to_json(e));
      if (page["events"].size() == kRestorePage) {
        out.push_back(to_compact(page));
        page = Json::object();
        page["events"] = Json::array();
      }
    }
    if (!page["events"].empty()) out.push_back(to_compact(page));
    return out;
  }();
  reset_peak();
  const double base = status_mb("VmRSS");
  for (auto _ : state) {
    state.PauseTiming();
    auto path = bench_file("sync-restore.db");
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
    auto db = create_database(path);
    if (!db.ok()) std::abort();
    state.ResumeTiming();
    for (const auto& text : pages) {
      auto json = parse_json(text);
      auto data = read_restore_data(*json);
      if (!data.ok()) return state.SkipWithError(data.error().c_str());
      auto result = import_restore_data(**db, *data);
      if (!result.ok()) return state.SkipWithError(result.error().c_str());
    }
  }
  report_memory(state, base);
  state.counters["pages"] = static_cast<double>(pages.size());
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kYearEvents) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRestore)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
