/*
 * Writes each report record as a JSON object with camelCase keys, one to_json overload per record.
 * Nested records go through the matching overload, and vectors go through to_json_list. Absent
 * optional strings are handled in two ways: most become an explicit null through opt_text, while
 * ReportAppInfo's four platform hints are left out of the object altogether. Some keys are always
 * written as null whatever the record holds: category and title on TimelineItem, and pageTitle on
 * DomainStat. The writers only read their argument.
 */
#include "records/reports.h"

namespace dw {

namespace {
// An absent value keeps its key with a null value instead of dropping it.
Json opt_text(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
}  // namespace

Json to_json(const TopApp& v) {
  Json j = Json::object();
  j["appId"] = v.app_id;
  j["processName"] = v.process_name;
  j["displayName"] = v.display_name;
  // iconPath is always present, holding null when there is no icon path.
  j["iconPath"] = opt_text(v.icon_path);
  j["totalSeconds"] = v.total_seconds;
  j["percentage"] = v.percentage;
  return j;
}

Json to_json(const CategoryBreakdownItem& v) {
  Json j = Json::object();
  j["categoryId"] = v.category_id;
  j["name"] = v.name;
  j["color"] = v.color;
  j["totalSeconds"] = v.total_seconds;
  j["percentage"] = v.percentage;
  return j;
}

Json to_json(const HourlyBreakdownItem& v) {
  Json j = Json::object();
  j["hour"] = v.hour;
  j["activeMinutes"] = v.active_minutes;
  j["idleMinutes"] = v.idle_minutes;
  return j;
}

Json to_json(const DailySummary& v) {
  Json j = Json::object();
  j["date"] = v.date;
  j["totalActiveSec"] = v.total_active_sec;
  j["totalIdleSec"] = v.total_idle_sec;
  j["focusSec"] = v.focus_sec;
  j["productivityScore"] = v.productivity_score;
  // The three lists are written as arrays in their stored order, empty lists included.
  j["topApps"] = to_json_list(v.top_apps);
  j["categoryBreakdown"] = to_json_list(v.category_breakdown);
  j["hourlyBreakdown"] = to_json_list(v.hourly_breakdown);
  return j;
}

Json to_json(const ReportAppInfo& v) {
  Json j = Json::object();
  j["appId"] = v.app_id;
  j["processName"] = v.process_name;
  j["displayName"] = v.display_name;
  j["iconPath"] = opt_text(v.icon_path);
  // Each platform hint is written only when set, so readers of this object must allow the key to
  // be missing.
  if (v.bundle_id) j["bundleId"] = *v.bundle_id;
  if (v.bundle_path) j["bundlePath"] = *v.bundle_path;
  if (v.exe_path) j["exePath"] = *v.exe_path;
  if (v.desktop_id) j["desktopId"] = *v.desktop_id;
  return j;
}

Json to_json(const TimelineItem& v) {
  Json j = Json::object();
  j["id"] = v.id;
  j["start"] = v.start;
  j["end"] = v.end;
  // The app identity is nested as an object through the ReportAppInfo overload.
  j["appInfo"] = to_json(v.app_info);
  // Constant null; TimelineItem holds no category or title field.
  j["category"] = nullptr;
  j["productivityScore"] = v.productivity_score;
  j["isIdle"] = v.is_idle;
  j["title"] = nullptr;
  // Domain and page title follow the null-when-absent rule.
  j["domain"] = opt_text(v.domain);
  j["pageTitle"] = opt_text(v.page_title);
  return j;
}

Json to_json(const HeatmapHour& v) {
  Json j = Json::object();
  j["hour"] = v.hour;
  j["activeSec"] = v.active_sec;
  j["idleSec"] = v.idle_sec;
  j["productivityScore"] = v.productivity_score;
  return j;
}

Json to_json(const HeatmapDay& v) {
  Json j = Json::object();
  j["date"] = v.date;
  j["hours"] = to_json_list(v.hours);
  return j;
}

Json to_json(const DailyBreakdownItem& v) {
  Json j = Json::object();
  j["date"] = v.date;
  j["totalActiveSec"] = v.total_active_sec;
  j["totalIdleSec"] = v.total_idle_sec;
  j["focusSec"] = v.focus_sec;
  j["productivityScore"] = v.productivity_score;
  return j;
}

Json to_json(const WeeklyBreakdownItem& v) {
  Json j = Json::object();
  j["weekNumber"] = v.week_number;
  j["totalActiveSec"] = v.total_active_sec;
  j["totalFocusSec"] = v.total_focus_sec;
  j["productivityScore"] = v.productivity_score;
  return j;
}

Json to_json(const WeeklyReport& v) {
  Json j = Json::object();
  j["weekStart"] = v.week_start;
  j["weekEnd"] = v.week_end;
  j["totalActiveSec"] = v.total_active_sec;
  j["totalFocusSec"] = v.total_focus_sec;
  j["avgDailyActiveSec"] = v.avg_daily_active_sec;
  j["avgDailyFocusSec"] = v.avg_daily_focus_sec;
  j["productivityScore"] = v.productivity_score;
  j["dailyBreakdown"] = to_json_list(v.daily_breakdown);
  j["topApps"] = to_json_list(v.top_apps);
  j["categoryBreakdown"] = to_json_list(v.category_breakdown);
  j["goalsCompleted"] = v.goals_completed;
  j["achievementsUnlocked"] = v.achievements_unlocked;
  j["streakDays"] = v.streak_days;
  return j;
}

Json to_json(const MonthlyReport& v) {
  Json j = Json::object();
  j["year"] = v.year;
  j["month"] = v.month;
  j["totalActiveSec"] = v.total_active_sec;
  j["totalFocusSec"] = v.total_focus_sec;
  j["avgDailyActiveSec"] = v.avg_daily_active_sec;
  j["avgDailyFocusSec"] = v.avg_daily_focus_sec;
  j["productivityScore"] = v.productivity_score;
  j["weeklyBreakdown"] = to_json_list(v.weekly_breakdown);
  j["topApps"] = to_json_list(v.top_apps);
  j["categoryBreakdown"] = to_json_list(v.category_breakdown);
  j["goalsCompleted"] = v.goals_completed;
  j["achievementsUnlocked"] = v.achievements_unlocked;
  // bestDay is null when the month has none, and otherwise is a full daily breakdown object.
  j["bestDay"] = v.best_day ? to_json(*v.best_day) : Json(nullptr);
  j["totalCheckIns"] = v.total_check_ins;
  j["longestStreak"] = v.longest_streak;
  return j;
}

Json to_json(const CustomRangeReport& v) {
  Json j = Json::object();
  j["startDate"] = v.start_date;
  j["endDate"] = v.end_date;
  j["totalActiveSec"] = v.total_active_sec;
  j["totalFocusSec"] = v.total_focus_sec;
  j["productivityScore"] = v.productivity_score;
  j["topApps"] = to_json_list(v.top_apps);
  j["categoryBreakdown"] = to_json_list(v.category_breakdown);
  j["dailyBreakdown"] = to_json_list(v.daily_breakdown);
  return j;
}

Json to_json(const AppDayTrend& v) {
  Json j = Json::object();
  j["date"] = v.date;
  j["durationSec"] = v.duration_sec;
  return j;
}

Json to_json(const PageStat& v) {
  Json j = Json::object();
  j["urlDomain"] = v.url_domain;
  j["pageTitle"] = v.page_title;
  j["durationSeconds"] = v.duration_seconds;
  j["visitCount"] = v.visit_count;
  return j;
}

Json to_json(const DomainStat& v) {
  Json j = Json::object();
  j["urlDomain"] = v.url_domain;
  // Constant null, so DomainStat objects carry the same keys as PageStat objects.
  j["pageTitle"] = nullptr;
  j["durationSeconds"] = v.duration_seconds;
  j["visitCount"] = v.visit_count;
  return j;
}

Json to_json(const ExportRow& v) {
  Json j = Json::object();
  j["date"] = v.date;
  j["appName"] = v.app_name;
  j["categoryName"] = v.category_name;
  // Written from an unsigned field, so the number is never negative.
  j["durationSeconds"] = v.duration_seconds;
  j["productivityScore"] = v.productivity_score;
  return j;
}

}  // namespace dw
