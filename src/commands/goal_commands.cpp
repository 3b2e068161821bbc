/*
 * Goal commands read their arguments through the registered argument specs, then call the goal
 * store on the state's database. Errors from reading an argument are returned unchanged. Store
 * errors are prefixed with a per-command message through `fail`. Successful writes answer JSON
 * null, and reads answer a JSON list. `register_goal_commands` binds each command name to its
 * argument list and body.
 */
#include <fmt/format.h>

#include "commands/argument_checks.h"
#include "commands/command.h"
#include "core/time.h"
#include "database/goals.h"
#include "records/values.h"

namespace dw {
namespace {

// Joins the command's message and the store's cause with ": ".
Error fail(std::string_view what, const std::string& cause) { return err(fmt::format("{}: {}", what, cause)); }

Result<Json> create_goal_cmd(CommandContext& ctx, const Json& args) {
  // A record that fails to read stops the command before the store is touched.
  auto goal = arg_record<Goal>(ctx, args, "goal", read_goal);
  if (!goal.ok()) return std::move(goal).take_error();
  if (auto st = create_goal(*ctx.state.db, *goal); !st.ok()) return fail("创建目标失败", st.error());
  return Json(nullptr);
}

Result<Json> get_all_goals_cmd(CommandContext& ctx, const Json&) {
  auto goals = get_all_goals(*ctx.state.db);
  if (!goals.ok()) return fail("获取目标失败", goals.error());
  return to_json_list(*goals);
}

Result<Json> get_goals_with_progress_cmd(CommandContext& ctx, const Json& args) {
  auto date = arg_text(ctx, args, "date");
  if (!date.ok()) return std::move(date).take_error();
  // Every progress row is keyed by its date: only a real calendar date,
  // in its one spelling, may become one.
  auto day = parse_date(*date);
  if (!day.ok()) return err("日期格式错误: " + day.error());
  // The current instant is what the store records as `completedAt` when a goal is met.
  auto goals = get_goals_with_progress(*ctx.state.db, date_text(*day), ctx.state.clock.utc_now());
  if (!goals.ok()) return fail("获取目标进度失败", goals.error());
  return to_json_list(*goals);
}

Result<Json> update_goal_cmd(CommandContext& ctx, const Json& args) {
  auto goal = arg_record<Goal>(ctx, args, "goal", read_goal);
  if (!goal.ok()) return std::move(goal).take_error();
  // Unlike create, update passes the current instant to the store.
  if (auto st = update_goal(*ctx.state.db, *goal, ctx.state.clock.utc_now()); !st.ok())
    return fail("更新目标失败", st.error());
  return Json(nullptr);
}

Result<Json> delete_goal_cmd(CommandContext& ctx, const Json& args) {
  auto id = arg_text(ctx, args, "goalId");
  if (!id.ok()) return std::move(id).take_error();
  if (auto st = delete_goal(*ctx.state.db, *id); !st.ok()) return fail("删除目标失败", st.error());
  return Json(nullptr);
}

Result<Json> update_goal_progress_cmd(CommandContext& ctx, const Json& args) {
  auto progress = arg_record<GoalProgress>(ctx, args, "progress", read_goal_progress);
  if (!progress.ok()) return std::move(progress).take_error();
  if (auto st = upsert_goal_progress(*ctx.state.db, *progress); !st.ok()) return fail("更新目标进度失败", st.error());
  return Json(nullptr);
}

}  // namespace

void register_goal_commands(CommandRegistry& reg) {
  // One argument spec is shared by `create_goal` and `update_goal`, so both accept the same goal
  // shape.
  const Arguments goal = {arg::record("goal", "Goal", check_with<Goal, read_goal_arg>)};
  reg.set("create_goal", goal, create_goal_cmd);
  reg.set("get_all_goals", {}, get_all_goals_cmd);
  reg.set("get_goals_with_progress", {arg::text("date")}, get_goals_with_progress_cmd);
  reg.set("update_goal", goal, update_goal_cmd);
  reg.set("delete_goal", {arg::text("goalId")}, delete_goal_cmd);
  reg.set("update_goal_progress",
          {arg::record("progress", "GoalProgress", check_with<GoalProgress, read_goal_progress_arg>)},
          update_goal_progress_cmd);
}

}  // namespace dw
