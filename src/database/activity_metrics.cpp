#include "database/activity_metrics.h"

#include <algorithm>
#include <array>

#include "database/attribution.h"
#include "database/reports.h"
#include "database/row_reader.h"

namespace dw {
namespace {

// ---- Attribution of applications -----------------------------------------
// One category per application, from the reports' attribution, so goals,
// check-ins, quests and achievements count the same focus seconds as the
// reports do.

struct AppCategory {
  std::string category_id;
  bool vscode = false;
};

using AppCategories = std::unordered_map<std::string, AppCategory>;

Result<AppCategories> app_categories(Conn& conn) {
  auto inputs = load_attribution_inputs(conn);
  if (!inputs.ok()) return std::move(inputs).take_error();
  AppCategories out;
  auto stmt = conn.prepare("SELECT app_id, process_name, display_name FROM apps");
  if (!stmt.ok()) return std::move(stmt).take_error();
  for (;;) {
    auto step = stmt->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    if (stmt->is_null(0)) continue;
    std::string app_id = stmt->col_text(0);
    std::string process = stmt->col_text(1);
    AppCategory c;
    c.category_id = attribute_app(*inputs, app_id, process, stmt->col_text(2));
    for (char& ch : process) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    c.vscode = process.find("code") != std::string::npos;
    out.emplace(std::move(app_id), std::move(c));
  }
  return out;
}

// ---- Event scan --------------------------------------------------------------

constexpr const char* kScanColumns =
    "SELECT app_id, MAX(0, strftime('%s', ts_end) - strftime('%s', ts_start)), "
    "date(datetime(ts_start, 'localtime')), time(datetime(ts_start, 'localtime')), "
    "strftime('%s', ts_start), strftime('%s', ts_end) FROM activity_events WHERE idle = 0 ";

void add_event(DayActivity& day, const AppCategories& cats, const Stmt& row, bool keep_spans) {
  day.any_active = true;
  std::string app_id = row.col_text(0);
  std::int64_t secs = row.is_null(1) ? 0 : row.col_int(1);
  std::string time = row.col_text(3);
  if (!time.empty() && (day.first_start.empty() || time < day.first_start)) day.first_start = time;
  day.active_sec += secs;
  auto it = cats.find(app_id);
  day.apps.insert(std::move(app_id));
  if (it == cats.end()) return;
  const AppCategory& c = it->second;
  day.category_sec[c.category_id] += secs;
  if (c.vscode) day.vscode_sec += secs;
  if (!is_focus_category_id(c.category_id)) return;
  day.focus_sec += secs;
  if (time.size() >= 2 && time.compare(0, 2, "22") >= 0) day.night_focus_sec += secs;
  if (keep_spans) {
    auto start = row_int_or_digits(row, 4);
    auto end = row_int_or_digits(row, 5);
    if (start.ok() && end.ok()) day.focus_spans.emplace_back(*start, *end);
  }
}

}  // namespace

bool is_focus_category_id(std::string_view id) { return is_focus_category(id); }

double DayFigures::efficiency_percent() const {
  return active_sec > 0 ? static_cast<double>(focus_sec) / static_cast<double>(active_sec) * 100.0 : 0.0;
}

double DayFigures::efficiency_ratio() const {
  return active_sec > 0 ? static_cast<double>(focus_sec) / static_cast<double>(active_sec) : 0.0;
}

double DayActivity::efficiency_percent() const { return DayFigures{active_sec, focus_sec}.efficiency_percent(); }

Result<DayActivity> scan_day(Conn& conn, std::string_view date, bool keep_focus_spans) {
  auto cats = app_categories(conn);
  if (!cats.ok()) return std::move(cats).take_error();
  auto stmt = conn.prepare(std::string(kScanColumns) + "AND date(datetime(ts_start, 'localtime')) = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind(1, date);
  DayActivity day;
  for (;;) {
    auto step = stmt->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    add_event(day, *cats, *stmt, keep_focus_spans);
  }
  return day;
}

Result<std::map<std::string, DayActivity>> scan_history(Conn& conn) {
  auto cats = app_categories(conn);
  if (!cats.ok()) return std::move(cats).take_error();
  auto stmt = conn.prepare(kScanColumns);
  if (!stmt.ok()) return std::move(stmt).take_error();
  std::map<std::string, DayActivity> days;
  for (;;) {
    auto step = stmt->step();
    if (!step.ok()) return std::move(step).take_error();
    if (!*step) break;
    if (stmt->is_null(2)) continue;  // a start SQLite cannot read has no local date
    add_event(days[stmt->col_text(2)], *cats, *stmt, false);
  }
  return days;
}

Result<DayFigures> day_figures(Conn& conn, std::string_view date) {
  auto totals = get_day_totals(conn, date);
  if (!totals.ok()) return std::move(totals).take_error();
  return DayFigures{totals->active_sec, totals->focus_sec};
}

Result<std::int64_t> category_seconds(Conn& conn, std::string_view date, std::string_view category_id) {
  auto day = scan_day(conn, date);
  if (!day.ok()) return std::move(day).take_error();
  auto it = day->category_sec.find(std::string(category_id));
  return it == day->category_sec.end() ? std::int64_t{0} : it->second;
}

std::int64_t longest_focus_run(std::vector<std::pair<std::int64_t, std::int64_t>> spans) {
  if (spans.empty()) return 0;
  std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::int64_t best = 0;
  std::int64_t run_start = spans[0].first, run_end = spans[0].second;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first - run_end >= 121) {
      best = std::max(best, run_end - run_start);
      run_start = spans[i].first;
      run_end = spans[i].second;
    } else {
      run_end = std::max(run_end, spans[i].second);
    }
  }
  return std::max(best, run_end - run_start);
}

namespace {
template <class T, class F>
Result<T> with_day(Database& db, std::string_view date, F&& pick) {
  auto g = db.lock();
  auto day = scan_day(g.conn(), date);
  if (!day.ok()) return std::move(day).take_error();
  return static_cast<T>(pick(*day));
}
}  // namespace

Result<std::int64_t> get_active_seconds_for_date(Database& db, std::string_view date) {
  return with_day<std::int64_t>(db, date, [](const DayActivity& d) { return d.active_sec; });
}
Result<std::int64_t> get_focus_seconds_for_date(Database& db, std::string_view date) {
  return with_day<std::int64_t>(db, date, [](const DayActivity& d) { return d.focus_sec; });
}
Result<std::int64_t> get_app_count_for_date(Database& db, std::string_view date) {
  return with_day<std::int64_t>(db, date, [](const DayActivity& d) { return d.apps.size(); });
}
Result<std::int64_t> get_category_count_for_date(Database& db, std::string_view date) {
  return with_day<std::int64_t>(db, date, [](const DayActivity& d) { return d.category_sec.size(); });
}
Result<double> get_efficiency_for_date(Database& db, std::string_view date) {
  return with_day<double>(db, date, [](const DayActivity& d) { return d.efficiency_percent(); });
}

Result<std::int64_t> get_usage_days(Database& db) {
  auto g = db.lock();
  auto days = scan_history(g.conn());
  if (!days.ok()) return std::move(days).take_error();
  return static_cast<std::int64_t>(days->size());
}

Result<std::int64_t> get_total_focus_seconds(Database& db) {
  auto g = db.lock();
  auto days = scan_history(g.conn());
  if (!days.ok()) return std::move(days).take_error();
  std::int64_t total = 0;
  for (const auto& [date, d] : *days) total += d.focus_sec;
  return total;
}

}  // namespace dw
