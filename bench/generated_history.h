// The generated history of the benchmarks: `days` local days ending
// 2026-03-10 in the process's zone (the benchmarks set Asia/Shanghai), about
// 3,000 events a day from 07:00, 300 applications (some matching the default
// rules, a few pinned), browser events with domains and page titles, one in
// ten idle.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "commands/dispatcher.h"
#include "database/database.h"
#include "database/report_time.h"
#include "database/schema.h"
#include "tracker/tracker_state.h"

namespace dw::bench {

inline constexpr int kApps = 300;
inline constexpr const char* kLastDay = "2026-03-10";

inline const char* const kNamed[] = {"Code.exe", "chrome.exe", "WindowsTerminal.exe", "Figma.exe", "Slack.exe", "nvim.exe",
                        "msedge.exe", "WINWORD.EXE", "Spotify.exe", "Obsidian.exe", "explorer.exe", "Notion.exe"};

inline void generate_history(const std::filesystem::path& path, int days) {
  std::filesystem::remove(path);
  auto db = create_database(path);
  if (!db.ok()) std::abort();
  auto g = (*db)->lock();
  Conn& c = g.conn();
  (void)c.exec("PRAGMA synchronous = OFF");
  (void)c.exec("BEGIN");
  std::mt19937 rng(42);
  {
    auto ins = c.prepare("INSERT INTO apps (app_id, process_name, display_name, icon_path) VALUES (?1, ?2, ?3, ?4)");
    for (int i = 0; i < kApps; ++i) {
      std::string process = i < 12 ? kNamed[i] : "tool" + std::to_string(i) + ".exe";
      ins->bind_all("app" + std::to_string(i), process, "App " + std::to_string(i), "/icons/app" + std::to_string(i) + ".png");
      (void)ins->run();
      (void)ins->reset();
    }
    (void)c.exec(
        "INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES "
        "('app20', 'cat_dev', 'x', 'x'), ('app21', 'cat_docs', 'x', 'x'), ('app22', 'cat_media', 'x', 'x'),"
        "('app23', 'cat_design', 'x', 'x')");
  }
  auto ins = c.prepare(
      "INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle, url_domain, page_title) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  std::uniform_int_distribution<int> len(5, 30), pct(0, 99), domain(0, 49), page(0, 199);
  std::geometric_distribution<int> skew(0.03);
  report_time::LocalZone zone;
  const report_time::Day last = *report_time::parse_day(kLastDay);
  long n = 0;
  for (report_time::Day d = last - days + 1; d <= last; ++d) {
    std::int64_t t = zone.day_start(d) + 7 * 3600;
    for (int k = 0; k < 3000; ++k) {
      int app = std::min(skew(rng), kApps - 1);
      int secs = len(rng);
      bool idle = pct(rng) < 10;
      bool browser = app == 1 || app == 6;
      std::string start = report_time::format_stored(t), end = report_time::format_stored(t + secs);
      if (k % 2) start.insert(19, ".250");
      ins->bind_all("ev" + std::to_string(++n), start, end, "app" + std::to_string(app), idle ? 1 : 0);
      if (browser) {
        int dom = domain(rng);
        ins->bind(6, "site" + std::to_string(dom) + ".com");
        ins->bind(7, "Page " + std::to_string(dom * 4 + page(rng) % 4));
      } else {
        ins->bind(6, nullptr);
        ins->bind(7, nullptr);
      }
      (void)ins->run();
      (void)ins->reset();
      t += secs + 1;
    }
  }
  (void)c.exec("COMMIT");
}


// The history at `path` (generated when missing) behind a dispatcher whose
// clock stands at noon of the last day, local.
struct World {
  std::shared_ptr<Dispatcher> dispatcher;
  std::shared_ptr<Database> db;
  SysTime now;
};

// The database at `path` as it is (created empty when missing) behind such a
// dispatcher.
inline World open_database(const std::filesystem::path& path, int workers) {
  auto db = create_database(path);
  if (!db.ok()) std::abort();
  World w;
  w.db = *db;
  report_time::LocalZone zone;
  w.now = SysTime(std::chrono::seconds(zone.day_start(*report_time::parse_day(kLastDay)) + 12 * 3600));
  auto state = std::make_shared<AppState>();
  state->db = w.db;
  SysTime now = w.now;
  state->clock = Clock{[now] { return now; }, [] { return std::chrono::steady_clock::now(); }};
  w.dispatcher = make_dispatcher(state, workers);
  return w;
}

inline World open_world(const std::filesystem::path& path, int days, int workers) {
  if (!std::filesystem::exists(path)) generate_history(path, days);
  return open_database(path, workers);
}

}  // namespace dw::bench
