// Figures of the recorded activity that goals, check-ins, quests and
// achievements measure: per local date (the local date of an event's start)
// and over all time.
//
// Categories come from the one attribution per application that the reports
// use, so a second of activity counts once, in one category. An event's
// seconds are its whole-second end minus its whole-second start, and an event
// that ends before it starts counts 0. A statement that fails fails the
// figure: nothing reads as 0 because a query broke.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.h"
#include "database/database.h"

namespace dw {

// Active and focus seconds of one local date.
struct DayFigures {
  std::int64_t active_sec = 0;
  std::int64_t focus_sec = 0;
  // Focus as a percentage of active time, 0 without active time.
  double efficiency_percent() const;
  // Focus divided by active time, 0 without active time.
  double efficiency_ratio() const;
};

// The day figures of a local date given as "%Y-%m-%d" text (a text that names
// no date matches no event), on a connection the caller holds.
Result<DayFigures> day_figures(Conn& conn, std::string_view date);

// Every figure of the active events of one local date.
struct DayActivity {
  bool any_active = false;            // at least one active event started that day
  std::int64_t active_sec = 0;        // every active event, with or without an application row
  std::int64_t focus_sec = 0;         // events of applications attributed to a focus category
  std::int64_t night_focus_sec = 0;   // focus seconds of events starting at local 22:00 or later
  std::int64_t vscode_sec = 0;        // events of processes whose name contains "code", any case
  std::set<std::string> apps;         // distinct application ids
  std::map<std::string, std::int64_t> category_sec;  // attributed category -> seconds
  std::string first_start;            // earliest local start time "HH:MM:SS" (scan_day only)
  int first_hour = -1;                // earliest local start hour, -1 without events
  // Focus events as [start, end] in whole Unix seconds, only when asked for.
  std::vector<std::pair<std::int64_t, std::int64_t>> focus_spans;

  double efficiency_percent() const;
};

Result<DayActivity> scan_day(Conn& conn, std::string_view date, bool keep_focus_spans = false);
// Every local date that has active events, keyed by its "%Y-%m-%d" text, read
// from the hourly digests (the rows when the digests cannot answer). Only
// the day totals are kept: no application set, no start time text, no spans.
// With `keep`, the decoded digests are kept in its memory between calls and
// only the buckets written since are read again.
Result<std::map<std::string, DayActivity>> scan_history(Conn& conn, Database* keep = nullptr);
// scan_history on a read connection, storing afterwards any digest it had to
// build from the rows.
Result<std::map<std::string, DayActivity>> read_history(Database& db);
// What scan_history's dates add up to: their count and focus seconds.
struct HistoryTotals {
  std::int64_t days = 0;
  std::int64_t focus_sec = 0;
};
Result<HistoryTotals> history_totals(Conn& conn, Database* keep = nullptr);

// Seconds of one attributed category on a local date.
Result<std::int64_t> category_seconds(Conn& conn, std::string_view date, std::string_view category_id);

// The longest run of focus time, joining events whose gap is at most 120 s.
std::int64_t longest_focus_run(std::vector<std::pair<std::int64_t, std::int64_t>> spans);

bool is_focus_category_id(std::string_view category_id);

// The per-date metrics and the all-time counters, each holding the connection
// for its own run.
Result<std::int64_t> get_active_seconds_for_date(Database& db, std::string_view date);
Result<std::int64_t> get_focus_seconds_for_date(Database& db, std::string_view date);
Result<std::int64_t> get_app_count_for_date(Database& db, std::string_view date);
Result<std::int64_t> get_category_count_for_date(Database& db, std::string_view date);
Result<double> get_efficiency_for_date(Database& db, std::string_view date);
Result<std::int64_t> get_usage_days(Database& db);
Result<std::int64_t> get_total_focus_seconds(Database& db);

// A 64-bit float truncated toward zero into a whole number, saturating at the
// limits of T; NaN gives 0.
template <class T>
T truncate_saturating(double v);

}  // namespace dw

#include <cmath>
#include <limits>

namespace dw {
template <class T>
T truncate_saturating(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}
}  // namespace dw
