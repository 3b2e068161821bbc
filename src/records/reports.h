// The report records that cross the command boundary, with their JSON writers.
// Keys are written in declaration order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "records/values.h"

namespace dw {

// Written as appId, processName, displayName, iconPath (null when absent), totalSeconds and
// percentage.
struct TopApp {
  std::string app_id;
  std::string process_name;
  std::string display_name;
  std::optional<std::string> icon_path;
  // Unsigned, unlike the int64 seconds in DailySummary.
  std::uint64_t total_seconds = 0;
  double percentage = 0;
};

struct CategoryBreakdownItem {
  std::string category_id;
  std::string name;
  std::string color;
  std::uint64_t total_seconds = 0;
  double percentage = 0;
};

// One row per hour, with minutes as doubles so that fractions of a minute survive.
struct HourlyBreakdownItem {
  std::uint32_t hour = 0;
  double active_minutes = 0;
  double idle_minutes = 0;
};

// Its seconds are int64, whereas the per-day rows of the weekly, monthly and custom-range reports
// use uint64.
struct DailySummary {
  // Written as-is under "date"; this code does not check its format.
  std::string date;
  std::int64_t total_active_sec = 0;
  std::int64_t total_idle_sec = 0;
  std::int64_t focus_sec = 0;
  double productivity_score = 0;
  std::vector<TopApp> top_apps;
  std::vector<CategoryBreakdownItem> category_breakdown;
  std::vector<HourlyBreakdownItem> hourly_breakdown;
};

// The application identity of a timeline item; the four platform hints are
// left out when absent.
struct ReportAppInfo {
  std::string app_id;
  std::string process_name;
  std::string display_name;
  // Unlike the four hints below it, this field is written as null when absent instead of being
  // left out.
  std::optional<std::string> icon_path;
  std::optional<std::string> bundle_id;
  std::optional<std::string> bundle_path;
  std::optional<std::string> exe_path;
  std::optional<std::string> desktop_id;
};

struct TimelineItem {
  std::string id;
  std::string start;  // "Z" form
  std::string end;
  ReportAppInfo app_info;
  double productivity_score = 0;  // `category` and `title` are always null
  // Written as isIdle.
  bool is_idle = false;
  std::optional<std::string> domain;
  std::optional<std::string> page_title;
};

struct HeatmapHour {
  // A uint8_t field, written to JSON as a number.
  std::uint8_t hour = 0;
  std::int64_t active_sec = 0;
  std::int64_t idle_sec = 0;
  double productivity_score = 0;
};

struct HeatmapDay {
  std::string date;
  // Written as an array under "hours" in stored order.
  std::vector<HeatmapHour> hours;
};

struct DailyBreakdownItem {
  std::string date;
  std::uint64_t total_active_sec = 0;
  std::uint64_t total_idle_sec = 0;
  std::uint64_t focus_sec = 0;
  double productivity_score = 0;
};

struct WeeklyBreakdownItem {
  // Written as weekNumber; the shown code places no range on it.
  std::uint32_t week_number = 0;
  std::uint64_t total_active_sec = 0;
  std::uint64_t total_focus_sec = 0;
  double productivity_score = 0;
};

struct WeeklyReport {
  std::string week_start;
  std::string week_end;
  std::uint64_t total_active_sec = 0;
  std::uint64_t total_focus_sec = 0;
  std::uint64_t avg_daily_active_sec = 0;
  std::uint64_t avg_daily_focus_sec = 0;
  double productivity_score = 0;
  std::vector<DailyBreakdownItem> daily_breakdown;
  std::vector<TopApp> top_apps;
  std::vector<CategoryBreakdownItem> category_breakdown;
  std::int32_t goals_completed = 0;
  std::int32_t achievements_unlocked = 0;
  std::int32_t streak_days = 0;
};

struct MonthlyReport {
  std::int32_t year = 0;
  // Unsigned while year is signed; both are written as plain numbers.
  std::uint32_t month = 0;
  std::uint64_t total_active_sec = 0;
  std::uint64_t total_focus_sec = 0;
  std::uint64_t avg_daily_active_sec = 0;
  std::uint64_t avg_daily_focus_sec = 0;
  double productivity_score = 0;
  std::vector<WeeklyBreakdownItem> weekly_breakdown;
  std::vector<TopApp> top_apps;
  std::vector<CategoryBreakdownItem> category_breakdown;
  std::int32_t goals_completed = 0;
  std::int32_t achievements_unlocked = 0;
  // Written as bestDay: null when absent, otherwise a DailyBreakdownItem object.
  std::optional<DailyBreakdownItem> best_day;
  std::int32_t total_check_ins = 0;
  std::int32_t longest_streak = 0;
};

struct CustomRangeReport {
  std::string start_date;
  std::string end_date;
  std::uint64_t total_active_sec = 0;
  std::uint64_t total_focus_sec = 0;
  double productivity_score = 0;
  std::vector<TopApp> top_apps;
  std::vector<CategoryBreakdownItem> category_breakdown;
  // Written after topApps and categoryBreakdown under "dailyBreakdown".
  std::vector<DailyBreakdownItem> daily_breakdown;
};

struct AppDayTrend {
  std::string date;
  // Written as durationSec; it is signed, so a negative value would be written as it stands.
  std::int64_t duration_sec = 0;
};

struct PageStat {
  std::string url_domain;
  std::string page_title;
  // PageStat and DomainStat both write durationSeconds and visitCount as signed numbers.
  std::int64_t duration_seconds = 0;
  std::int64_t visit_count = 0;
};

// `pageTitle` is always written as null.
struct DomainStat {
  // Written as urlDomain, the same key as in PageStat.
  std::string url_domain;
  std::int64_t duration_seconds = 0;
  std::int64_t visit_count = 0;
};

struct ExportRow {
  std::string date;
  std::string app_name;
  std::string category_name;
  std::uint64_t duration_seconds = 0;
  double productivity_score = 0;
};

// Active and focus seconds of one local day, and focus as a percentage of active.
struct DayTotals {
  // No to_json overload is declared for DayTotals among the writers below.
  std::int64_t active_sec = 0;
  std::int64_t focus_sec = 0;
  double efficiency = 0;
};

// Each overload builds a fresh object from its record, and nested records call the matching
// overload.
Json to_json(const TopApp& v);
Json to_json(const CategoryBreakdownItem& v);
Json to_json(const HourlyBreakdownItem& v);
Json to_json(const DailySummary& v);
Json to_json(const ReportAppInfo& v);
Json to_json(const TimelineItem& v);
Json to_json(const HeatmapHour& v);
Json to_json(const HeatmapDay& v);
Json to_json(const DailyBreakdownItem& v);
Json to_json(const WeeklyBreakdownItem& v);
Json to_json(const WeeklyReport& v);
Json to_json(const MonthlyReport& v);
Json to_json(const CustomRangeReport& v);
Json to_json(const AppDayTrend& v);
Json to_json(const PageStat& v);
Json to_json(const DomainStat& v);
Json to_json(const ExportRow& v);

}  // namespace dw
