// Report and statistics operations over `activity_events`.
//
// Every figure is recomputed from the recorded events at each call. A local
// date's events are picked from the `ts_start` index through a text range
// wide enough for any stored offset, then tested exactly natively (the local
// date of the start as SQLite's 'localtime' gives it), and aggregated in one
// pass; category and focus figures use the one attribution per application of
// attribution.h. A failed statement fails the operation: no figure reads as 0
// because a query broke.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "database/report_time.h"
#include "records/reports.h"

namespace dw {

class Database;
class Conn;

using report_time::Day;

// The daily summary of local date `day`.
Result<DailySummary> summarize_day(Database& db, Day day);
// The leading applications of local date `day`; shares are of all applications of the day.
Result<std::vector<TopApp>> get_top_apps_for_day(Database& db, Day day, std::uint64_t limit);
// Every event that started on local date `day`, in start order; an
// unreadable end is shown as `now`.
Result<std::vector<TimelineItem>> get_timeline(Database& db, Day day, SysTime now);
// The same timeline as the command's JSON result, written as one raw JSON
// text (see raw_json) without the records: to_compact of it equals that of
// to_json_list(get_timeline(...)).
Result<Json> get_timeline_json(Database& db, Day day, SysTime now);
// Active and idle seconds per local date and local start hour, dates `first` to `last`.
Result<std::vector<HeatmapDay>> get_heatmap(Database& db, Day first, Day last);
// The leading applications of local dates `first` to `last`.
Result<std::vector<TopApp>> get_top_apps_by_dates(Database& db, Day first, Day last, std::uint64_t limit);
Result<WeeklyReport> get_weekly_report(Database& db, Day week_start);
// "Invalid parameter name: 无效的年月" when year and month name no month
// of the years 1970 to 9999.
Result<MonthlyReport> get_monthly_report(Database& db, std::int32_t year, std::uint32_t month);
// The echo texts are the arguments as received.
Result<CustomRangeReport> get_custom_range_report(Database& db, Day first, Day last, std::string start_text,
                                                  std::string end_text);
// Active seconds of one application per local date, from the local date of
// `now` minus 144 hours on.
Result<std::vector<AppDayTrend>> get_app_weekly_trend(Database& db, std::string_view app_id, SysTime now);
Result<std::vector<PageStat>> get_page_stats(Database& db, Day first, Day last);
Result<std::vector<DomainStat>> get_domain_stats(Database& db, Day first, Day last);

// Active and focus seconds of a local date given as "%Y-%m-%d" text (a text
// that names no date matches no event), on a connection the caller holds.
Result<DayTotals> get_day_totals(Conn& conn, std::string_view date);
// The day totals of today's local date.
Result<DayTotals> get_today_totals(Database& db, SysTime now);

// Local date helpers for callers that hold no zone cache of their own.
Day local_today(SysTime now);

}  // namespace dw
