// The application's set-up step on a database with 10,000 application rows:
// all of them sound (Arg 0), or all stored by an earlier version with names
// and paths that are not UTF-8 (Arg 1), which the start mends. Each iteration
// starts from a fresh copy of the file; the copy is not timed.
// BM_MendOneTransaction times the mend of the rows one of its transactions
// takes: the longest it holds the writer at a time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/schema.h"
#include "database/startup_cleanup.h"
#include "lib/startup.h"

namespace {

using namespace dw;
namespace fs = std::filesystem;

constexpr int kApps = 10'000;

fs::path bench_dir() {
  const char* dir = std::getenv("BENCH_DATA_DIR");
  return fs::path(dir ? dir : ".") / ("startup-" + std::to_string(::getpid()));
}

// A database file with `apps` applications, their texts raw Latin-1 or sound.
fs::path template_db(bool raw, int apps = kApps) {
  const fs::path path = bench_dir() / ((raw ? "raw-" : "sound-") + std::to_string(apps) + ".db");
  if (fs::exists(path)) return path;
  fs::create_directories(path.parent_path());
  auto db = create_database(path);
  if (!db.ok()) return {};
  auto g = (*db)->lock();
  const std::string text = raw ? "CAST(X'2F6F70742F636166E9' AS TEXT)" : "'/opt/cafe'";
  (void)g->exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                std::to_string(apps) +
                ") INSERT INTO apps (app_id, process_name, display_name, icon_path, exe_path, desktop_id) "
                "SELECT 'app' || i, " + text + " || i, " + text + ", " + text + ", " + text + ", " + text + " FROM n");
  return path;
}

// A fresh copy of the template in a data folder of its own.
fs::path fresh_copy(const fs::path& from) {
  const fs::path dir = bench_dir() / "run" / "com.dayweaver.desktop";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(from, dir / "dayweaver.db");
  return dir;
}

void BM_SetupWithApplicationsToMend(benchmark::State& s) {
  const fs::path from = template_db(s.range(0) == 1);
  if (from.empty()) {
    s.SkipWithError("could not make the database");
    return;
  }
  for (auto _ : s) {
    s.PauseTiming();
    SetupOptions options;
    options.data_dir = fresh_copy(from);
    s.ResumeTiming();
    auto state = setup_app_state(options);
    s.PauseTiming();
    if (!state.ok()) {
      s.SkipWithError(state.error().c_str());
      break;
    }
    state->reset();
    s.ResumeTiming();
  }
  fs::remove_all(bench_dir());
}

// The mend of as many rows as one transaction takes: the longest the mend
// holds the writer at a time.
void BM_MendOneTransaction(benchmark::State& s) {
  const fs::path from = template_db(true, 500);
  std::int64_t mended = 0;
  for (auto _ : s) {
    s.PauseTiming();
    auto db = create_database(fresh_copy(from) / "dayweaver.db");
    if (!db.ok()) {
      s.SkipWithError(db.error().c_str());
      break;
    }
    s.ResumeTiming();
    auto n = mend_app_texts(**db);
    s.PauseTiming();
    if (!n.ok()) {
      s.SkipWithError(n.error().c_str());
      break;
    }
    mended = *n;
    db->reset();
    s.ResumeTiming();
  }
  s.counters["mended"] = static_cast<double>(mended);
  fs::remove_all(bench_dir());
}

BENCHMARK(BM_SetupWithApplicationsToMend)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MendOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
