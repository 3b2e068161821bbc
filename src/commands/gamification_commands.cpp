#include <fmt/format.h>

#include "commands/command.h"
#include "database/gamification.h"
#include "records/values.h"

namespace dw {
namespace {

Error fail(std::string_view what, const std::string& cause) { return err(fmt::format("{}: {}", what, cause)); }

SysTime now_of(const CommandContext& ctx) { return ctx.state.clock.utc_now(); }

// ---- Check-ins -----------------------------------------------------------------

Result<Json> get_check_in_stats_cmd(CommandContext& ctx, const Json&) {
  auto stats = get_check_in_stats(*ctx.state.db, now_of(ctx));
  if (!stats.ok()) return fail("获取打卡统计失败", stats.error());
  return to_json(*stats);
}

Result<Json> get_check_in_cmd(CommandContext& ctx, const Json& args) {
  auto date = arg_text(ctx, args, "date");
  if (!date.ok()) return std::move(date).take_error();
  auto row = get_check_in(*ctx.state.db, *date, now_of(ctx));
  if (!row.ok()) return fail("获取打卡记录失败", row.error());
  return *row ? to_json(**row) : Json(nullptr);
}

Result<Json> save_check_in_cmd(CommandContext& ctx, const Json& args) {
  auto check_in = arg_record<CheckIn>(ctx, args, "checkIn", read_check_in);
  if (!check_in.ok()) return std::move(check_in).take_error();
  if (auto st = save_check_in(*ctx.state.db, *check_in); !st.ok()) return fail("保存打卡记录失败", st.error());
  return Json(nullptr);
}

Result<Json> process_daily_check_in_cmd(CommandContext& ctx, const Json&) {
  auto r = process_daily_check_in(*ctx.state.db, now_of(ctx));
  if (!r.ok()) return std::move(r).take_error();
  return to_json(*r);
}

Result<Json> get_month_check_ins_cmd(CommandContext& ctx, const Json& args) {
  auto year = arg_i32(ctx, args, "year");
  if (!year.ok()) return std::move(year).take_error();
  auto month = arg_u32(ctx, args, "month");
  if (!month.ok()) return std::move(month).take_error();
  auto rows = get_month_check_ins(*ctx.state.db, *year, *month, now_of(ctx));
  if (!rows.ok()) return fail("获取月度打卡记录失败", rows.error());
  return to_json_list(*rows);
}

// ---- Streaks and shields ---------------------------------------------------------

Result<Json> get_current_streak_cmd(CommandContext& ctx, const Json&) {
  auto streak = get_current_streak(*ctx.state.db);
  if (!streak.ok()) return fail("获取连续打卡失败", streak.error());
  return *streak ? to_json(**streak) : Json(nullptr);
}

Result<Json> save_streak_cmd(CommandContext& ctx, const Json& args) {
  auto streak = arg_record<Streak>(ctx, args, "streak", read_streak);
  if (!streak.ok()) return std::move(streak).take_error();
  if (auto st = save_streak(*ctx.state.db, *streak); !st.ok()) return fail("保存连续打卡失败", st.error());
  return Json(nullptr);
}

Result<Json> check_streak_break_cmd(CommandContext& ctx, const Json&) {
  auto status = check_streak_break(*ctx.state.db, now_of(ctx));
  if (!status.ok()) return std::move(status).take_error();
  return Json(*status);
}

Result<Json> get_protection_shields_cmd(CommandContext& ctx, const Json&) {
  return to_json(get_protection_shields(*ctx.state.db));
}

Result<Json> get_shield_usage_cmd(CommandContext& ctx, const Json& args) {
  auto year = arg_i32(ctx, args, "year");
  if (!year.ok()) return std::move(year).take_error();
  auto month = arg_u32(ctx, args, "month");
  if (!month.ok()) return std::move(month).take_error();
  auto dates = get_shield_usage(*ctx.state.db, *year, *month);
  if (!dates.ok()) return fail("获取保护卡使用记录失败", dates.error());
  return json_text_list(*dates);
}

// ---- Points and levels -------------------------------------------------------------

Result<Json> get_user_level_cmd(CommandContext& ctx, const Json&) {
  auto level = get_user_level(*ctx.state.db, now_of(ctx));
  if (!level.ok()) return fail("获取用户等级失败", level.error());
  return to_json(*level);
}

Result<Json> add_points_cmd(CommandContext& ctx, const Json& args) {
  auto source = arg_record<PointSource>(ctx, args, "source", read_enum<PointSource>);
  if (!source.ok()) return std::move(source).take_error();
  auto points = arg_i64(ctx, args, "points");
  if (!points.ok()) return std::move(points).take_error();
  auto description = arg_text(ctx, args, "description");
  if (!description.ok()) return std::move(description).take_error();
  auto level = add_points(*ctx.state.db, *source, *points, *description, now_of(ctx));
  if (!level.ok()) return fail("添加积分失败", level.error());
  return to_json(*level);
}

Result<Json> get_recent_point_logs_cmd(CommandContext& ctx, const Json& args) {
  auto limit = arg_count(ctx, args, "limit");
  if (!limit.ok()) return std::move(limit).take_error();
  auto logs = get_recent_point_logs(*ctx.state.db, *limit, now_of(ctx));
  if (!logs.ok()) return fail("获取积分记录失败", logs.error());
  return to_json_list(*logs);
}

Result<Json> get_level_infos_cmd(CommandContext&, const Json&) { return to_json_list(level_infos()); }

}  // namespace

void register_gamification_commands(CommandRegistry& reg) {
  reg.set("get_check_in_stats", get_check_in_stats_cmd);
  reg.set("get_check_in", get_check_in_cmd);
  reg.set("save_check_in", save_check_in_cmd);
  reg.set("get_current_streak", get_current_streak_cmd);
  reg.set("save_streak", save_streak_cmd);
  reg.set("process_daily_check_in", process_daily_check_in_cmd);
  reg.set("get_month_check_ins", get_month_check_ins_cmd);
  reg.set("get_protection_shields", get_protection_shields_cmd);
  reg.set("get_shield_usage", get_shield_usage_cmd);
  reg.set("check_streak_break", check_streak_break_cmd);
  reg.set("get_user_level", get_user_level_cmd);
  reg.set("add_points", add_points_cmd);
  reg.set("get_recent_point_logs", get_recent_point_logs_cmd);
  reg.set("get_level_infos", get_level_infos_cmd);
}

}  // namespace dw
