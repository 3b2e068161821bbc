/*
 * Turns each result row of the report queries into its record type, reading columns by position
 * through DW_READ. Signed second sums go through non_negative, so a negative sum counts as 0, and
 * percentages come from share_percent. Some fields are never read from the row: the productivity
 * scores of timeline, daily and weekly items are constants, and focus seconds are set to 0.
 * week_number_from_text and hourly_breakdown_items build report fields from text and per-hour
 * arrays without reading a row.
 */
#include "database/report_row_mapping.h"

#include "core/time.h"
#include "database/row_reader.h"

namespace dw {
namespace {

// Zero and negative sums both become 0; for example, -12 gives 0 and 30 gives 30.
std::uint64_t non_negative(std::int64_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0; }

// Percent of total; for example, 30 of 120 gives 25.0. A zero or negative total gives 0.0, so
// there is no division by zero.
double share_percent(std::int64_t part, std::int64_t total) {
  return total > 0 ? static_cast<double>(part) / static_cast<double>(total) * 100.0 : 0.0;
}

}  // namespace

Result<TimelineItem> map_timeline_row(const Stmt& row) {
  TimelineItem t;
  Timestamp start{}, end{};
  DW_READ(t.id, row_text(row, 0));
  DW_READ(start, row_timestamp(row, 1));
  DW_READ(end, row_timestamp(row, 2));
  // Both instants are rewritten through timestamp_json_text; the test shows a start stored as
  // '10:00:00+02:00' coming out as '08:00:00Z'.
  t.start = timestamp_json_text(start);
  t.end = timestamp_json_text(end);
  DW_READ(t.is_idle, row_stored_flag(row, 3));
  DW_READ(t.domain, row_opt_text(row, 4));
  DW_READ(t.page_title, row_opt_text(row, 5));
  DW_READ(t.app_info.app_id, row_text(row, 6));
  DW_READ(t.app_info.process_name, row_text(row, 7));
  DW_READ(t.app_info.display_name, row_text(row, 8));
  DW_READ(t.app_info.icon_path, row_opt_text(row, 9));
  DW_READ(t.app_info.bundle_id, row_opt_text(row, 10));
  DW_READ(t.app_info.bundle_path, row_opt_text(row, 11));
  DW_READ(t.app_info.exe_path, row_opt_text(row, 12));
  DW_READ(t.app_info.desktop_id, row_opt_text(row, 13));
  // A fixed 0.7, not read from the row.
  t.productivity_score = 0.7;
  return t;
}

Result<TopApp> map_top_app_row(const Stmt& row) {
  TopApp a;
  std::int64_t total = 0;
  DW_READ(a.app_id, row_text(row, 0));
  DW_READ(a.process_name, row_text(row, 1));
  DW_READ(a.display_name, row_text(row, 2));
  DW_READ(a.icon_path, row_opt_text(row, 3));
  DW_READ(total, row_int(row, 4));
  // Read without DW_READ so that a NULL or non-integer grand total does not fail the row. The
  // share then uses the row's own total, giving 100.0 for any positive total.
  auto grand = row_int(row, 5);
  a.total_seconds = non_negative(total);
  a.percentage = share_percent(total, grand.ok() ? *grand : total);
  return a;
}

Result<CategoryBreakdownItem> map_category_breakdown_row(const Stmt& row, std::int64_t total) {
  CategoryBreakdownItem c;
  std::int64_t seconds = 0;
  DW_READ(c.category_id, row_text(row, 0));
  DW_READ(c.name, row_text(row, 1));
  DW_READ(c.color, row_text(row, 2));
  DW_READ(seconds, row_int(row, 3));
  c.total_seconds = non_negative(seconds);
  // The divisor is the caller's total, not a column; for example, 100 seconds of 200 gives 50.0.
  c.percentage = share_percent(seconds, total);
  return c;
}

Result<DailyBreakdownItem> map_daily_breakdown_row(const Stmt& row) {
  DailyBreakdownItem d;
  std::int64_t active = 0, idle = 0;
  DW_READ(d.date, row_text(row, 0));
  DW_READ(active, row_int(row, 1));
  DW_READ(idle, row_int(row, 2));
  d.total_active_sec = non_negative(active);
  d.total_idle_sec = non_negative(idle);
  d.focus_sec = 0;
  // Days with active time get 0.7; idle-only days get 0.0.
  d.productivity_score = d.total_active_sec > 0 ? 0.7 : 0.0;
  return d;
}

// Gives 0 for anything but plain decimal digits after one optional '+': empty text, a lone sign,
// '-', blanks or letters. The bound is checked after each digit, so '4294967296' stops at its last
// digit and gives 0, while '4294967295' passes; the 64-bit value never grows past one digit beyond
// the limit.
std::uint32_t week_number_from_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(ch - '0');
    if (value > 0xFFFFFFFFull) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

Result<WeeklyBreakdownItem> map_week_active_row(const Stmt& row) {
  WeeklyBreakdownItem w;
  std::string week;
  std::int64_t active = 0;
  DW_READ(week, row_text(row, 0));
  DW_READ(active, row_int(row, 1));
  // A malformed week text gives week 0 instead of failing the row.
  w.week_number = week_number_from_text(week);
  w.total_active_sec = non_negative(active);
  w.total_focus_sec = 0;
  w.productivity_score = 0.7;
  return w;
}

// Always 24 items; hour h takes index h of both arrays. Seconds are divided by 60, so 3000 active
// seconds become 50.0 minutes and 90 idle seconds become 1.5.
std::vector<HourlyBreakdownItem> hourly_breakdown_items(const std::array<std::int64_t, 24>& active_sec,
                                                        const std::array<std::int64_t, 24>& idle_sec) {
  std::vector<HourlyBreakdownItem> out;
  out.reserve(24);
  for (std::uint32_t h = 0; h < 24; ++h)
    out.push_back({h, static_cast<double>(active_sec[h]) / 60.0, static_cast<double>(idle_sec[h]) / 60.0});
  return out;
}

Result<AppDayTrend> map_app_day_trend_row(const Stmt& row) {
  AppDayTrend t;
  DW_READ(t.date, row_text(row, 0));
  // The stored value is used as is, with no non_negative clamp.
  DW_READ(t.duration_sec, row_int(row, 1));
  return t;
}

Result<DomainStat> map_domain_stat_row(const Stmt& row) {
  DomainStat d;
  DW_READ(d.url_domain, row_text(row, 0));
  DW_READ(d.duration_seconds, row_int(row, 1));
  DW_READ(d.visit_count, row_int(row, 2));
  return d;
}

Result<PageStat> map_page_stat_row(const Stmt& row) {
  PageStat p;
  DW_READ(p.url_domain, row_text(row, 0));
  DW_READ(p.page_title, row_text(row, 1));
  DW_READ(p.duration_seconds, row_int(row, 2));
  DW_READ(p.visit_count, row_int(row, 3));
  return p;
}

Result<ExportRow> map_export_row(const Stmt& row) {
  ExportRow e;
  std::int64_t seconds = 0;
  DW_READ(e.date, row_text(row, 0));
  DW_READ(e.app_name, row_text(row, 1));
  DW_READ(e.category_name, row_text(row, 2));
  DW_READ(seconds, row_int(row, 3));
  // The duration is clamped, but the score is read from column 4 as a real, unlike the constant
  // scores above.
  e.duration_seconds = non_negative(seconds);
  DW_READ(e.productivity_score, row_real(row, 4));
  return e;
}

}  // namespace dw
