// Row mappers of the report queries (see row_mapping.h for the conventions).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "database/database.h"
#include "records/reports.h"

namespace dw {

// Reports. Durations stored as signed sums are reported unsigned; a negative
// sum (events whose end precedes their start) counts as no time.

// id, ts_start, ts_end, idle, url_domain, page_title, app_id, process_name,
// display_name, icon_path, bundle_id, bundle_path, exe_path, desktop_id.
Result<TimelineItem> map_timeline_row(const Stmt& row);
// app_id, process_name, display_name, icon_path, total_sec, grand_total. The
// share is of the grand total; an unreadable grand total is the row's own.
Result<TopApp> map_top_app_row(const Stmt& row);
// category_id, name, color, total_sec; the share is of `total`.
Result<CategoryBreakdownItem> map_category_breakdown_row(const Stmt& row, std::int64_t total);
// date, active_sec, idle_sec.
Result<DailyBreakdownItem> map_daily_breakdown_row(const Stmt& row);
// week_num (text), active_sec.
Result<WeeklyBreakdownItem> map_week_active_row(const Stmt& row);
// An unsigned 32-bit decimal with an optional leading '+'; anything else is 0.
std::uint32_t week_number_from_text(std::string_view text);
// One item per local hour, seconds turned into minutes.
std::vector<HourlyBreakdownItem> hourly_breakdown_items(const std::array<std::int64_t, 24>& active_sec,
                                                        const std::array<std::int64_t, 24>& idle_sec);
// day, duration_sec.
Result<AppDayTrend> map_app_day_trend_row(const Stmt& row);
// url_domain, duration_seconds, visit_count.
Result<DomainStat> map_domain_stat_row(const Stmt& row);
// url_domain, page_title, duration_seconds, visit_count.
Result<PageStat> map_page_stat_row(const Stmt& row);
// date, display_name, category_name, duration_sec, score.
Result<ExportRow> map_export_row(const Stmt& row);

}  // namespace dw
