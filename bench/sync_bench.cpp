// The upload and restore paths at the sizes the synchronisation uses: the
// events feed over a large history, and one restore page of 5,000 events read
// and merged.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/json.h"
#include "database/database.h"
#include "database/restore.h"
#include "database/schema.h"
#include "database/sync_feeds.h"
#include "records/sync.h"
#include "records/values.h"

namespace {

using namespace dw;

constexpr int kHistoryEvents = 100000;
constexpr int kPageEvents = 5000;

std::filesystem::path scratch(const char* name) {
  const char* dir = std::getenv("BENCH_DATA_DIR");
  return std::filesystem::path(dir ? dir : ".") / name;
}

std::shared_ptr<Database> fresh(const char* name) {
  auto path = scratch(name);
  std::filesystem::remove(path);
  auto db = create_database(path);
  if (!db.ok()) std::abort();
  auto g = (*db)->lock();
  (void)g->exec("INSERT INTO apps (app_id, process_name, display_name) VALUES ('app', 'app.exe', 'App')");
  return *db;
}

// `count` events a microsecond apart, in one transaction; those that
// `unreadable` picks have a start that is not UTF-8.
template <class Pick>
void insert_events(Database& db, int count, Pick unreadable) {
  auto g = db.lock();
  (void)g->exec("BEGIN");
  auto ins = g->prepare(
      "INSERT INTO activity_events (id, ts_start, ts_end, app_id, url_domain, page_title) "
      "VALUES (?1, ?2, ?3, 'app', 'example.com', 'A page title')");
  for (int i = 0; i < count; ++i) {
    const std::string t = "2025-01-01T00:00:00." + std::to_string(100000 + i) + "+00:00";
    ins->bind_all("e" + std::to_string(i), unreadable(i) ? t + "\xFF" : t, t);
    (void)ins->run();
    (void)ins->reset();
  }
  (void)g->exec("COMMIT");
}

std::shared_ptr<Database> history() {
  static std::shared_ptr<Database> db;
  if (db) return db;
  db = fresh("sync-feed.db");
  insert_events(*db, kHistoryEvents, [](int) { return false; });
  return db;
}

// The database side alone: one statement, every row mapped.
void BM_EventsRead(benchmark::State& state) {
  auto db = history();
  for (auto _ : state) {
    auto rows = get_events_since(*db, std::nullopt);
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * kHistoryEvents);
}
BENCHMARK(BM_EventsRead)->Unit(benchmark::kMillisecond);

void BM_EventsFeed(benchmark::State& state) {
  auto db = history();
  for (auto _ : state) {
    auto rows = get_events_since(*db, std::nullopt);
    std::string text = to_compact(to_json_list(*rows));
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * kHistoryEvents);
}
BENCHMARK(BM_EventsFeed)->Unit(benchmark::kMillisecond);

// A part of 5,000 events that must read past a run of unreadable rows:
// 4,999 readable events, 6,000 whose start is not UTF-8, then 5,001 readable
// ones. The part reads 11,000 rows, with since (before them all) or without.
std::shared_ptr<Database> unreadable_run() {
  static std::shared_ptr<Database> db;
  if (db) return db;
  db = fresh("sync-unreadable-run.db");
  insert_events(*db, 16000, [](int i) { return i >= 4999 && i < 10999; });
  return db;
}

void BM_EventsPartPastUnreadableRows(benchmark::State& state) {
  auto db = unreadable_run();
  const bool with_since = state.range(0) != 0;
  const std::optional<std::string> since =
      with_since ? std::optional<std::string>("2024-12-31T00:00:00+00:00") : std::nullopt;
  for (auto _ : state) {
    auto part = get_events_part(*db, since, std::nullopt, 5000);
    if (!part.ok() || part->size() != 5000) state.SkipWithError("the part is not 5,000 events");
    benchmark::DoNotOptimize(part);
  }
  state.SetItemsProcessed(state.iterations() * 11000);
}
BENCHMARK(BM_EventsPartPastUnreadableRows)->ArgName("since")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One page of 5,000 new events, read from its JSON and imported. With
// `digest_trigger` false every insert trigger on events is dropped first: the
// floor the import is measured against.
void import_events_pages(benchmark::State& state, bool digest_trigger) {
  auto db = fresh(digest_trigger ? "sync-import.db" : "sync-import-plain.db");
  if (!digest_trigger) {
    for (const char* name : {"report_buckets_event_insert", "event_totals_insert", "app_totals_event_insert"})
      (void)db->lock()->exec(std::string("DROP TRIGGER ") + name);
  }
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = R"({"events":[)";
    for (int i = 0; i < kPageEvents; ++i) {
      if (i) text += ',';
      text += R"({"id":"r)" + std::to_string(round) + "-" + std::to_string(i) +
              R"(","tsStart":"2025-01-01T00:00:00Z","tsEnd":"2025-01-01T00:01:00Z","appId":"app",)"
              R"("windowTitleHash":null,"urlDomain":"example.com","inputActive":true,"idle":false})";
    }
    text += "]}";
    ++round;
    auto json = parse_json(text);
    state.ResumeTiming();
    auto data = read_restore_data(*json);
    auto result = import_restore_data(*db, *data);
    if (!result.ok() || result->events != kPageEvents) state.SkipWithError("import failed");
  }
  state.SetItemsProcessed(state.iterations() * kPageEvents);
}

void BM_ImportEventsPage(benchmark::State& state) { import_events_pages(state, true); }
BENCHMARK(BM_ImportEventsPage)->Unit(benchmark::kMillisecond);

void BM_ImportEventsPageWithoutDigestTrigger(benchmark::State& state) { import_events_pages(state, false); }
BENCHMARK(BM_ImportEventsPageWithoutDigestTrigger)->Unit(benchmark::kMillisecond);

}  // namespace
