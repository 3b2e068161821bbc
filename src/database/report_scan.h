// Shared machinery of the report operations: the application catalogue with
// its attribution, and the one-pass scan of the events of a span of instants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "database/attribution.h"
#include "database/database.h"
#include "database/report_time.h"

namespace dw::report_scan {

using report_time::Day;
using report_time::Instant;

struct AppEntry {
  std::string app_id;
  std::string process_name;
  std::string display_name;
  std::optional<std::string> icon_path;
  std::optional<std::string> bundle_id, bundle_path, exe_path, desktop_id;
  std::string category_id;  // attributed
  bool focus = false;
  int index = 0;
};

struct CategoryRow {
  std::string name;
  std::string color;
  double score_default = 0;
};

// Every application with its one category, and the category rows, read now.
struct Catalog {
  std::vector<AppEntry> apps;
  TextMap<int> by_id;
  TextMap<CategoryRow> categories;

  const AppEntry* find(std::string_view app_id) const {
    auto it = by_id.find(app_id);
    return it == by_id.end() ? nullptr : &apps[static_cast<std::size_t>(it->second)];
  }
};

Result<Catalog> load_catalog(Conn& conn);

// One event as the scan hands it over. `start` is readable; `seconds` is none
// when the end is unreadable; `idle` is -1 when the column is not an integer.
struct Row {
  std::string_view start_text;
  Instant start;
  std::optional<std::int64_t> seconds;
  std::string_view end_text;
  std::optional<Instant> end;  // none when unreadable
  std::int64_t idle = 0;
  std::string_view app_id;
  Day day = 0;  // local date of the start
  int hour = 0;  // local hour of the start
};

// Scans the events whose start text lies in the text range holding every
// readable start of [from, to), columns "ts_start, ts_end, idle, app_id" then
// `extra_cols` (indexes from 4 on), rows limited by `extra_where` (ANDed).
// Rows with unreadable starts are skipped; the
// callback sees the rest, including starts outside [from, to) (callers test
// `day`). With `ordered` the rows come in start text order, equal texts in
// rowid order. A step error fails the scan.
template <class F>
Status scan(Conn& conn, report_time::LocalZone& zone, std::int64_t from, std::int64_t to, std::string_view extra_cols,
            std::string_view extra_where, F&& fn, bool ordered = false);

// Whether a scan of [lo, hi) covers the whole table, where reading the table
// in its own order beats walking the index.
Result<bool> covers_table(Conn& conn, const std::string& lo, const std::string& hi);

// A start text in the tracker's form ("T", whole seconds, hour 00-23, any
// fraction, "+00:00" or "Z") sorts among the range bounds exactly as its
// instant does, up to SQLite's rounding of the fraction to the millisecond.
inline constexpr std::string_view kCanonicalStart =
    "(ts_start GLOB '????-??-??T[01]?:??:??*' OR ts_start GLOB '????-??-??T2[0-3]:??:??*') AND "
    "(ts_start GLOB '*+00:00' OR ts_start GLOB '*Z')";
// The condition of the partial index idx_events_other_start (schema.cpp) that
// holds only the starts of other forms; a statement must repeat it word for
// word for SQLite to use that index.
inline constexpr std::string_view kOtherStart =
    "NOT ((ts_start GLOB '????-??-??T[01]?:??:??*' OR ts_start GLOB '????-??-??T2[0-3]:??:??*') AND "
    "(ts_start GLOB '*+00:00' OR ts_start GLOB '*Z'))";

template <class F>
Status scan(Conn& conn, report_time::LocalZone& zone, std::int64_t from, std::int64_t to, std::string_view extra_cols,
            std::string_view extra_where, F&& fn, bool ordered) {
  std::string lo, hi;
  report_time::text_range(from, to, lo, hi);
  auto whole = covers_table(conn, lo, hi);
  if (!whole.ok()) return std::move(whole).take_error();
  // Few column calls per row: each one takes SQLite's connection mutex.
  std::string head = "SELECT ts_start, ts_end, CASE WHEN typeof(idle) = 'integer' THEN idle ELSE -1 END, app_id";
  if (!extra_cols.empty()) {
    head += ", ";
    head += extra_cols;
  }
  std::string tail;
  if (!extra_where.empty()) {
    tail += " AND ";
    tail += extra_where;
  }
  if (ordered) tail += " ORDER BY ts_start, rowid";
  // Statements with their text bounds. Reading the whole table needs one.
  // Otherwise: the exact range of the tracker's texts, opened one second
  // early for starts that SQLite rounds up into the span; and on either side
  // of it, up to the widened range, only the texts of other forms. The three
  // ranges follow each other, so ordered statements give ordered rows.
  std::vector<std::pair<std::string, std::vector<std::string>>> statements;
  if (*whole) {
    statements.push_back({head + " FROM activity_events NOT INDEXED WHERE ts_start >= ?1 AND ts_start < ?2" + tail,
                          {lo, hi}});
  } else {
    const std::string core_lo = report_time::format_stored(from - 1), core_hi = report_time::format_stored(to);
    // One statement per side, each a range of the partial index.
    const std::string other = head + " FROM activity_events INDEXED BY idx_events_other_start WHERE ts_start >= ?1 AND "
                                     "ts_start < ?2 AND " + std::string(kOtherStart) + tail;
    statements.push_back({other, {lo, core_lo}});
    statements.push_back({head + " FROM activity_events WHERE ts_start >= ?1 AND ts_start < ?2" + tail,
                          {core_lo, core_hi}});
    statements.push_back({other, {core_hi, hi}});
  }
  Row row;
  for (const auto& [sql, params] : statements) {
    auto stmt = conn.cached(sql);
    if (!stmt.ok()) return std::move(stmt).take_error();
    for (std::size_t i = 0; i < params.size(); ++i) stmt->bind(static_cast<int>(i + 1), params[i]);
    sqlite3_stmt* raw = stmt->raw();
    for (;;) {
      auto step = stmt->step();
      if (!step.ok()) return std::move(step).take_error();
      if (!*step) break;
      auto text = [&](int col) -> std::string_view {
        const unsigned char* p = sqlite3_column_text(raw, col);
        if (!p) return {};
        return std::string_view(reinterpret_cast<const char*>(p));
      };
      row.start_text = text(0);
      auto start = report_time::parse_stored_time(row.start_text);
      if (!start) continue;
      row.start = *start;
      row.end_text = text(1);
      row.seconds.reset();
      row.end = report_time::parse_stored_time(row.end_text);
      if (row.end) {
        std::int64_t d = row.end->sec - start->sec;
        row.seconds = d < 0 ? 0 : d;
      }
      row.idle = sqlite3_column_int64(raw, 2);
      row.app_id = text(3);
      zone.day_hour_of(start->sec, row.day, row.hour);
      fn(row, *stmt);
    }
  }
  return {};
}

}  // namespace dw::report_scan
