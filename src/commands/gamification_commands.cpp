/*
 * Implements the gamification commands (check-ins, streaks and shields, points and levels,
 * achievements and daily quests) as thin bodies over database functions. Each body reads its
 * arguments in order and returns the first argument error unchanged. It then calls one store
 * function with the context's database and, where time matters, the clock's UTC now, and turns the
 * result into JSON. Most store failures are wrapped by fail. process_daily_check_in,
 * check_streak_break, get_daily_quests and claim_quest_bonus pass theirs on unchanged.
 * register_gamification_commands pairs each name with its argument specs.
 */
#include <fmt/format.h>

#include <limits>

#include "commands/argument_checks.h"
#include "commands/command.h"
#include "database/achievements.h"
#include "database/activity_metrics.h"
#include "database/gamification.h"
#include "database/goals.h"
#include "database/quests.h"
#include "records/reader.h"
#include "records/values.h"

namespace dw {
namespace {

// Joins the description and the cause with a colon and space. A cause of "database is locked"
// under 获取用户等级失败 gives "获取用户等级失败: database is locked".
Error fail(std::string_view what, const std::string& cause) { return err(fmt::format("{}: {}", what, cause)); }

// Every time comes from the context's clock, so a fixed clock fixes every date these bodies
// derive.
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
  auto row = get_check_in(*ctx.state.db, *date);
  if (!row.ok()) return fail("获取打卡记录失败", row.error());
  // A date without a stored row answers null rather than an error.
  return *row ? to_json(**row) : Json(nullptr);
}

Result<Json> save_check_in_cmd(CommandContext& ctx, const Json& args) {
  // The checkIn object is turned into a CheckIn by read_check_in, and its error is returned as it
  // is.
  auto check_in = arg_record<CheckIn>(ctx, args, "checkIn", read_check_in);
  if (!check_in.ok()) return std::move(check_in).take_error();
  if (auto st = save_check_in(*ctx.state.db, *check_in); !st.ok()) return fail("保存打卡记录失败", st.error());
  return Json(nullptr);
}

Result<Json> process_daily_check_in_cmd(CommandContext& ctx, const Json&) {
  // The store's error is returned without a prefix.
  auto r = process_daily_check_in(*ctx.state.db, now_of(ctx));
  if (!r.ok()) return std::move(r).take_error();
  return to_json(*r);
}

Result<Json> get_month_check_ins_cmd(CommandContext& ctx, const Json& args) {
  auto year = arg_i32(ctx, args, "year");
  if (!year.ok()) return std::move(year).take_error();
  // month is unsigned, so the reader already refuses a negative month.
  auto month = arg_u32(ctx, args, "month");
  if (!month.ok()) return std::move(month).take_error();
  auto rows = get_month_check_ins(*ctx.state.db, *year, *month);
  if (!rows.ok()) return fail("获取月度打卡记录失败", rows.error());
  return to_json_list(*rows);
}

// ---- Streaks and shields ---------------------------------------------------------

Result<Json> get_current_streak_cmd(CommandContext& ctx, const Json&) {
  auto streak = get_current_streak(*ctx.state.db);
  if (!streak.ok()) return fail("获取连续打卡失败", streak.error());
  // No stored streak answers null.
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
  // No failure path: the shields are converted directly.
  return to_json(get_protection_shields(*ctx.state.db));
}

Result<Json> get_shield_usage_cmd(CommandContext& ctx, const Json& args) {
  auto year = arg_i32(ctx, args, "year");
  if (!year.ok()) return std::move(year).take_error();
  auto month = arg_u32(ctx, args, "month");
  if (!month.ok()) return std::move(month).take_error();
  auto dates = get_shield_usage(*ctx.state.db, *year, *month);
  if (!dates.ok()) return fail("获取保护卡使用记录失败", dates.error());
  // The dates go out as a JSON list of texts.
  return json_text_list(*dates);
}

// ---- Points and levels -------------------------------------------------------------

Result<Json> get_user_level_cmd(CommandContext& ctx, const Json&) {
  auto level = get_user_level(*ctx.state.db, now_of(ctx));
  if (!level.ok()) return fail("获取用户等级失败", level.error());
  return to_json(*level);
}

Result<Json> add_points_cmd(CommandContext& ctx, const Json& args) {
  // source must name a PointSource value. It is read before points and description, so a bad
  // source hides any later error.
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
  // limit is passed on unchanged; its spec sets no upper bound.
  auto logs = get_recent_point_logs(*ctx.state.db, *limit, now_of(ctx));
  if (!logs.ok()) return fail("获取积分记录失败", logs.error());
  return to_json_list(*logs);
}

// Needs neither the database nor the clock, since the level table is fixed.
Result<Json> get_level_infos_cmd(CommandContext&, const Json&) { return to_json_list(level_infos()); }

// ---- Achievements ------------------------------------------------------------------

Result<Json> get_achievements_with_status_cmd(CommandContext& ctx, const Json&) {
  auto list = get_achievements_with_status(*ctx.state.db, now_of(ctx));
  if (!list.ok()) return fail("获取成就失败", list.error());
  return to_json_list(*list);
}

Result<Json> unlock_achievement_cmd(CommandContext& ctx, const Json& args) {
  auto id = arg_text(ctx, args, "achievementId");
  if (!id.ok()) return std::move(id).take_error();
  if (auto st = unlock_achievement(*ctx.state.db, *id, now_of(ctx)); !st.ok()) return fail("解锁成就失败", st.error());
  return Json(nullptr);
}

Result<Json> update_achievement_progress_cmd(CommandContext& ctx, const Json& args) {
  auto id = arg_text(ctx, args, "achievementId");
  if (!id.ok()) return std::move(id).take_error();
  auto progress = arg_i32(ctx, args, "progress");
  if (!progress.ok()) return std::move(progress).take_error();
  if (auto st = update_achievement_progress(*ctx.state.db, *id, *progress, now_of(ctx)); !st.ok())
    return fail("更新成就进度失败", st.error());
  return Json(nullptr);
}

Result<Json> get_unnotified_achievements_cmd(CommandContext& ctx, const Json&) {
  auto list = get_unnotified_achievements(*ctx.state.db);
  if (!list.ok()) return fail("获取未通知成就失败", list.error());
  return to_json_list(*list);
}

Result<Json> mark_achievement_notified_cmd(CommandContext& ctx, const Json& args) {
  auto id = arg_text(ctx, args, "achievementId");
  if (!id.ok()) return std::move(id).take_error();
  if (auto st = mark_achievement_notified(*ctx.state.db, *id); !st.ok()) return fail("标记成就失败", st.error());
  return Json(nullptr);
}

Result<Json> get_total_focus_seconds_cmd(CommandContext& ctx, const Json&) {
  auto total = get_total_focus_seconds(*ctx.state.db);
  if (!total.ok()) return fail("获取累计专注时间失败", total.error());
  return Json(*total);
}

Result<Json> get_usage_days_cmd(CommandContext& ctx, const Json&) {
  auto days = get_usage_days(*ctx.state.db);
  if (!days.ok()) return fail("获取使用天数失败", days.error());
  return Json(*days);
}

Result<Json> evaluate_achievements_cmd(CommandContext& ctx, const Json&) {
  auto ids = evaluate_achievements(*ctx.state.db, now_of(ctx));
  if (!ids.ok()) return fail("评估成就失败", ids.error());
  return json_text_list(*ids);
}

Result<Json> check_and_notify_achievements_cmd(CommandContext& ctx, const Json&) {
  auto list = check_and_notify_achievements(*ctx.state.db, now_of(ctx));
  // Shares its failure text with get_unnotified_achievements, so the two failures read alike.
  if (!list.ok()) return fail("获取未通知成就失败", list.error());
  return to_json_list(*list);
}

// ---- Statistics and quests -------------------------------------------------------------

Result<Json> get_gamification_stats_cmd(CommandContext& ctx, const Json&) {
  // Builds the combined statistics from four reads over one now, so level, check-ins, achievements
  // and goals agree on the instant. seed_achievements runs first and its result is dropped, so a
  // failing seed does not stop the call. Any failing read ends the call with its own description
  // and no partial stats.
  Database& db = *ctx.state.db;
  const SysTime now = now_of(ctx);
  (void)seed_achievements(db);
  // Today's goals are looked up by the local calendar date of now, not the UTC one.
  const std::string today = local_date_text(now);
  GamificationStats stats;
  auto level = get_user_level(db, now);
  if (!level.ok()) return fail("获取等级失败", level.error());
  stats.level = *level;
  auto check_ins = get_check_in_stats(db, now);
  if (!check_ins.ok()) return fail("获取打卡统计失败", check_ins.error());
  stats.check_in_stats = std::move(*check_ins);
  auto achievements = get_achievements_with_status(db, now);
  if (!achievements.ok()) return fail("获取成就失败", achievements.error());
  // Keeps the first three unlocked entries in the listing's order. The size check precedes the
  // push, so at most three are kept, and moved-from entries are never touched again.
  for (auto& a : *achievements) {
    if (stats.recent_achievements.size() == 3) break;
    if (a.unlocked) stats.recent_achievements.push_back(std::move(a));
  }
  auto goals = get_goals_with_progress(db, today, now);
  if (!goals.ok()) return fail("获取目标失败", goals.error());
  stats.goals_today = std::move(*goals);
  return to_json(stats);
}

Result<Json> get_daily_quests_cmd(CommandContext& ctx, const Json&) {
  auto quests = get_daily_quests(*ctx.state.db, now_of(ctx));
  // The store's error is passed on without a prefix.
  if (!quests.ok()) return std::move(quests).take_error();
  return to_json_list(*quests);
}

Result<Json> claim_quest_bonus_cmd(CommandContext& ctx, const Json&) {
  auto granted = claim_quest_bonus(*ctx.state.db, now_of(ctx));
  if (!granted.ok()) return std::move(granted).take_error();
  return Json(*granted);
}

}  // namespace

// Binds each command of this file to its argument specs and body. Setting a name already present
// replaces its body, as with the placeholders the dispatcher starts from.
void register_gamification_commands(CommandRegistry& reg) {
  // A month's bounds are compared as texts with the stored dates, so a month
  // outside 1 to 12, or any year, finds nothing rather than harm.
  const Arguments month = {arg::i32("year"), arg::u32("month")};
  // One addition spans at most the whole level table, either way.
  constexpr std::int64_t span = LEVEL_THRESHOLDS.back() + 2000;
  // One spec shared by the three commands that take achievementId.
  const ArgSpec achievement = arg::text("achievementId");
  reg.set("get_check_in_stats", {}, get_check_in_stats_cmd);
  reg.set("get_check_in", {arg::text("date")}, get_check_in_cmd);
  // The spec checks the object through check_with and read_check_in_arg; the body then reads it
  // again with read_check_in.
  reg.set("save_check_in", {arg::record("checkIn", "CheckIn", check_with<CheckIn, read_check_in_arg>)},
          save_check_in_cmd);
  reg.set("get_current_streak", {}, get_current_streak_cmd);
  reg.set("save_streak", {arg::record("streak", "Streak", check_with<Streak, read_streak_arg>)}, save_streak_cmd);
  reg.set("process_daily_check_in", {}, process_daily_check_in_cmd);
  reg.set("get_month_check_ins", month, get_month_check_ins_cmd);
  reg.set("get_protection_shields", {}, get_protection_shields_cmd);
  reg.set("get_shield_usage", month, get_shield_usage_cmd);
  reg.set("check_streak_break", {}, check_streak_break_cmd);
  reg.set("get_user_level", {}, get_user_level_cmd);
  // A total below 0 stays possible (level 1, 100 points to the next).
  reg.set("add_points",
          {arg::record("source", "PointSource", check_with<PointSource, read_enum<PointSource>>),
           arg::i64("points", -span, span, "points from -7500 to 7500"), arg::text("description")},
          add_points_cmd);
  // limit is a count, so only non-negative integers are accepted, with no upper bound here.
  reg.set("get_recent_point_logs", {arg::count("limit")}, get_recent_point_logs_cmd);
  reg.set("get_level_infos", {}, get_level_infos_cmd);
  reg.set("get_achievements_with_status", {}, get_achievements_with_status_cmd);
  // An id outside the catalogue is written like any other; the listings
  // name only the catalogue's entries, so nothing shows it.
  reg.set("unlock_achievement", {achievement}, unlock_achievement_cmd);
  // Progress above 99 is lowered to 99 when stored; a progress below 0 is
  // stored as it is and never lowers a stored one.
  reg.set("update_achievement_progress", {achievement, arg::i32("progress")}, update_achievement_progress_cmd);
  reg.set("get_unnotified_achievements", {}, get_unnotified_achievements_cmd);
  reg.set("mark_achievement_notified", {achievement}, mark_achievement_notified_cmd);
  reg.set("get_total_focus_seconds", {}, get_total_focus_seconds_cmd);
  reg.set("get_usage_days", {}, get_usage_days_cmd);
  reg.set("evaluate_achievements", {}, evaluate_achievements_cmd);
  reg.set("get_gamification_stats", {}, get_gamification_stats_cmd);
  reg.set("get_daily_quests", {}, get_daily_quests_cmd);
  reg.set("claim_quest_bonus", {}, claim_quest_bonus_cmd);
  reg.set("check_and_notify_achievements", {}, check_and_notify_achievements_cmd);
}

}  // namespace dw
