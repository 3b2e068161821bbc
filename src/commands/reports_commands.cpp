// Command bodies of the reports and statistics.
#include <fmt/format.h>

#include <chrono>

#include "commands/command.h"
#include "core/time.h"
#include "database/export.h"
#include "database/reports.h"
#include "records/reader.h"

namespace dw {

namespace {

// Counts days from 1970-01-01 through `sys_days`: 1970-01-02 gives 1, and earlier dates give
// negative days.
Day to_day(const Date& d) { return static_cast<Day>(date::sys_days(d).time_since_epoch().count()); }

// Parses a date argument, prefixing the parser's message.
Result<Day> date_arg(const std::string& text, std::string_view prefix) {
  auto d = parse_date(text);
  // The prefix is put straight before the parser's reason, so each prefix carries its own
  // separator.
  if (!d.ok()) return err(std::string(prefix) + d.error());
  return to_day(*d);
}

Error failed(std::string_view prefix, const std::string& cause) { return err(std::string(prefix) + cause); }

// The longest span a ranged report answers for: twenty years of days (with
// their leap days). Every day of a span costs memory and time, whether or not
// it holds activity, and the connection is held all along.
constexpr Day kMaxSpanDays = 7305;

// A span from first to last within the bound (a reversed span is the
// body's affair); the refusal names endDate.
Status within_span(const CommandContext& ctx, Day first, Day last) {
  // A reversed span passes here untouched. A forward span passes while last minus first stays
  // below 7305, so at most 7305 days counted inclusively. First 0 and last 7304 passes with 7305
  // days, while last 7305 is refused as a span of 7306.
  if (last < first || static_cast<std::int64_t>(last) - first < kMaxSpanDays) return {};
  return arg_error(ctx, "endDate",
                   fmt::format("invalid value: a span of {} days, expected a span of at most {} days (20 years)",
                               static_cast<std::int64_t>(last) - first + 1, kMaxSpanDays));
}

// The dates a report can answer for: a week's or a day's text never runs past
// the four digits of its year.
constexpr Day kFirstDay = -719528;  // 0000-01-01
// With `kFirstDay`, bounds each week handed to the weekly report.
constexpr Day kLastDay = 2932896;   // 9999-12-31

// Binds `var` to the value of a `Result`-returning expression, or returns its error from the
// enclosing command. It also declares `var_r`, so each name may be used once per scope.
#define DW_ARG(var, expr)                             \
  auto var##_r = (expr);                              \
  if (!var##_r.ok()) return std::move(var##_r).take_error(); \
  auto var = std::move(*var##_r)

template <class T>
Json list_json(const std::vector<T>& items) {
  return to_json_list(items);
}

Result<Json> daily_summary(CommandContext& ctx, const Json& args) {
  // Arguments are read in order. In `top_apps` a bad `limit` is reported before the date text is
  // parsed.
  DW_ARG(text, arg_text(ctx, args, "date"));
  DW_ARG(day, date_arg(text, "日期格式错误: "));
  auto s = summarize_day(*ctx.state.db, day);
  if (!s.ok()) return failed("获取日汇总失败: ", s.error());
  return to_json(*s);
}

Result<Json> top_apps(CommandContext& ctx, const Json& args) {
  DW_ARG(text, arg_text(ctx, args, "date"));
  DW_ARG(limit, arg_count(ctx, args, "limit"));
  DW_ARG(day, date_arg(text, "日期格式错误: "));
  auto r = get_top_apps_for_day(*ctx.state.db, day, limit);
  if (!r.ok()) return failed("获取应用排行失败: ", r.error());
  return list_json(*r);
}

Result<Json> timeline(CommandContext& ctx, const Json& args) {
  DW_ARG(text, arg_text(ctx, args, "date"));
  DW_ARG(day, date_arg(text, "日期格式错误: "));
  auto r = get_timeline_json(*ctx.state.db, day, ctx.state.clock.utc_now());
  if (!r.ok()) return failed("获取时间线失败: ", r.error());
  // The store already builds the timeline as JSON, so it is returned as it is.
  return std::move(*r);
}

Result<Json> heatmap(CommandContext& ctx, const Json& args) {
  DW_ARG(start, arg_text(ctx, args, "startDate"));
  DW_ARG(end, arg_text(ctx, args, "endDate"));
  DW_ARG(first, date_arg(start, "开始日期格式错误: "));
  DW_ARG(last, date_arg(end, "结束日期格式错误: "));
  // A reversed span reaches `get_heatmap`, which decides what it answers.
  DW_TRY(within_span(ctx, first, last));
  auto r = get_heatmap(*ctx.state.db, first, last);
  if (!r.ok()) return failed("获取热力图失败: ", r.error());
  return list_json(*r);
}

Result<Json> top_apps_range(CommandContext& ctx, const Json& args) {
  DW_ARG(start, arg_text(ctx, args, "startDate"));
  DW_ARG(end, arg_text(ctx, args, "endDate"));
  DW_ARG(limit, arg_count(ctx, args, "limit"));
  DW_ARG(first, date_arg(start, "start_date 格式错误: "));
  DW_ARG(last, date_arg(end, "end_date 格式错误: "));
  // A reversed span answers an empty list before the span bound is checked.
  if (last < first) return Json::array();
  DW_TRY(within_span(ctx, first, last));
  auto r = get_top_apps_by_dates(*ctx.state.db, first, last, limit);
  if (!r.ok()) return failed("获取应用排行失败: ", r.error());
  return list_json(*r);
}

Result<Json> weekly_report(CommandContext& ctx, const Json& args) {
  DW_ARG(text, arg_text(ctx, args, "weekStart"));
  DW_ARG(day, date_arg(text, "日期格式错误: "));
  // The week's seven days must all fall within the four-digit years: a start after 9999-12-25
  // would run into year 10000, since it is more than 6 days before `kLastDay`.
  if (day < kFirstDay || day > kLastDay - 6)
    return arg_error(ctx, "weekStart", "invalid value: " + describe_json(Json(text)) +
                                           ", expected a week from 0000-01-01 to 9999-12-31");
  auto r = get_weekly_report(*ctx.state.db, day);
  if (!r.ok()) return failed("获取周报告失败: ", r.error());
  return to_json(*r);
}

Result<Json> monthly_report(CommandContext& ctx, const Json& args) {
  DW_ARG(year, arg_i32(ctx, args, "year"));
  DW_ARG(month, arg_u32(ctx, args, "month"));
  // Year and month reach the store unchecked beyond their integer types.
  auto r = get_monthly_report(*ctx.state.db, year, month);
  if (!r.ok()) return failed("获取月报告失败: ", r.error());
  return to_json(*r);
}

Result<Json> custom_range_report(CommandContext& ctx, const Json& args) {
  DW_ARG(start, arg_text(ctx, args, "startDate"));
  DW_ARG(end, arg_text(ctx, args, "endDate"));
  DW_ARG(first, date_arg(start, "开始日期格式错误: "));
  DW_ARG(last, date_arg(end, "结束日期格式错误: "));
  DW_TRY(within_span(ctx, first, last));
  // The original texts are passed along with the parsed days, for the store to use.
  auto r = get_custom_range_report(*ctx.state.db, first, last, start, end);
  if (!r.ok()) return failed("获取自定义报告失败: ", r.error());
  return to_json(*r);
}

Result<Json> app_weekly_trend(CommandContext& ctx, const Json& args) {
  DW_ARG(app_id, arg_text(ctx, args, "appId"));
  auto r = get_app_weekly_trend(*ctx.state.db, app_id, ctx.state.clock.utc_now());
  if (!r.ok()) return failed("获取周趋势失败: ", r.error());
  return list_json(*r);
}

// A one-day web statistic: the date is passed as both ends of the range, so the same store
// function serves day and range queries.
template <class Fn>
Result<Json> web_day(CommandContext& ctx, const Json& args, std::string_view failure, Fn&& fn) {
  DW_ARG(text, arg_text(ctx, args, "date"));
  DW_ARG(day, date_arg(text, "日期格式错误: "));
  auto r = fn(*ctx.state.db, day, day);
  if (!r.ok()) return failed(failure, r.error());
  return list_json(*r);
}

template <class Fn>
Result<Json> web_range(CommandContext& ctx, const Json& args, std::string_view failure, Fn&& fn) {
  DW_ARG(start, arg_text(ctx, args, "startDate"));
  DW_ARG(end, arg_text(ctx, args, "endDate"));
  DW_ARG(first, date_arg(start, "start_date 格式错误: "));
  DW_ARG(last, date_arg(end, "end_date 格式错误: "));
  // As with `top_apps_range`, a reversed range is an empty list, not an error.
  if (last < first) return Json::array();
  DW_TRY(within_span(ctx, first, last));
  auto r = fn(*ctx.state.db, first, last);
  if (!r.ok()) return failed(failure, r.error());
  return list_json(*r);
}

Result<Json> export_data_cmd(CommandContext& ctx, const Json& args) {
  DW_ARG(format, arg_text(ctx, args, "format"));
  DW_ARG(start, arg_opt_text(ctx, args, "startDate"));
  DW_ARG(end, arg_opt_text(ctx, args, "endDate"));
  const Day today = local_today(ctx.state.clock.utc_now());
  // Without dates the export covers the last 31 days: today and the 30 days before it.
  Day first = today - 30, last = today;
  if (start) {
    DW_ARG(d, date_arg(*start, "开始日期格式错误: "));
    first = d;
  }
  if (end) {
    DW_ARG(d, date_arg(*end, "结束日期格式错误: "));
    last = d;
  }
  // Unlike the reports, the export refuses a reversed range.
  if (last < first) return err("起始日期不能晚于结束日期");
  DW_TRY(within_span(ctx, first, last));
  auto rows = get_export_rows(*ctx.state.db, first, last);
  if (!rows.ok()) return failed("导出数据失败: ", rows.error());
  // The rows are fetched before the format is checked, so an unknown format is reported only after
  // a successful read.
  if (format == "csv") return Json(export_csv(*rows));
  if (format == "json") return Json(export_json(*rows));
  return err("不支持的导出格式，请使用 json 或 csv");
}

}  // namespace

// Binds each report command to its argument list. `day` and `span` are shared by the one-day and
// ranged commands.
void register_report_commands(CommandRegistry& reg) {
  const Arguments day = {arg::text("date")};
  const Arguments span = {arg::text("startDate"), arg::text("endDate")};
  // A limit of 0 answers no applications; a large one every application used.
  const ArgSpec limit = arg::count("limit");
  reg.set("get_daily_summary", day, daily_summary);
  reg.set("get_top_apps", {arg::text("date"), limit}, top_apps);
  reg.set("get_timeline", day, timeline);
  reg.set("get_heatmap_data", span, heatmap);
  reg.set("get_top_apps_range", {arg::text("startDate"), arg::text("endDate"), limit}, top_apps_range);
  reg.set("get_weekly_report", {arg::text("weekStart")}, weekly_report);
  // The body answers an impossible year or month with its own text.
  reg.set("get_monthly_report", {arg::i32("year"), arg::u32("month")}, monthly_report);
  reg.set("get_custom_range_report", span, custom_range_report);
  reg.set("get_app_weekly_trend", {arg::text("appId")}, app_weekly_trend);
  // The day and range forms of page and domain statistics call the same store function through
  // different wrappers.
  reg.set("get_page_stats", day, [](CommandContext& ctx, const Json& args) {
    return web_day(ctx, args, "获取页面统计失败: ", get_page_stats);
  });
  reg.set("get_page_stats_range", span, [](CommandContext& ctx, const Json& args) {
    return web_range(ctx, args, "获取页面范围统计失败: ", get_page_stats);
  });
  reg.set("get_domain_stats", day, [](CommandContext& ctx, const Json& args) {
    return web_day(ctx, args, "获取域名统计失败: ", get_domain_stats);
  });
  reg.set("get_domain_stats_range", span, [](CommandContext& ctx, const Json& args) {
    return web_range(ctx, args, "获取域名范围统计失败: ", get_domain_stats);
  });
  // Both dates are optional here; the body fills in defaults.
  reg.set("export_data", {arg::text("format"), arg::opt_text("startDate"), arg::opt_text("endDate")}, export_data_cmd);
}

}  // namespace dw
