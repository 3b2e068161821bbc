// Focus sessions, focus rules, breaks and milestones.
#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "commands/command.h"
#include "database/focus.h"
#include "database/tracking.h"
#include "platform/platform.h"
#include "tracker/tracker_state.h"

namespace dw {

namespace {

// A session's target is at most a whole day (0 is a session without one, whose
// focus rate is 0); beyond that its planned end means nothing to anyone.
constexpr std::uint64_t kMaxFocusSec = 24 * 3600;

template <class T>
Json list_json(const std::vector<T>& items) {
  Json out = Json::array();
  for (const auto& i : items) out.push_back(to_json(i));
  return out;
}

Result<Json> start_focus_session_cmd(CommandContext& ctx, const Json& args) {
  auto target = arg_u64(ctx, args, "targetSec");
  if (!target.ok()) return std::move(target).take_error();
  auto goal = arg_opt_text(ctx, args, "goalId");
  if (!goal.ok()) return std::move(goal).take_error();
  auto session =
      start_focus_session(*ctx.state.db, static_cast<std::int64_t>(*target), *goal, ctx.state.clock.utc_now());
  if (!session.ok()) return prefixed("开始专注会话失败: ", session.error());
  if (ctx.state.tracker) {
    std::lock_guard lock(ctx.state.tracker->mutex);
    ctx.state.tracker->state.reset_focus_state();
  }
  return to_json(*session);
}

Result<Json> end_focus_session_cmd(CommandContext& ctx, const Json& args) {
  auto status = arg_text(ctx, args, "status");
  if (!status.ok()) return std::move(status).take_error();
  if (Status st = end_focus_session(*ctx.state.db, *status, ctx.state.clock.utc_now()); !st.ok()) {
    return prefixed("结束专注会话失败: ", st.error());
  }
  return Json(nullptr);
}

Result<Json> get_active_focus_session_cmd(CommandContext& ctx, const Json&) {
  auto s = get_active_focus_session(*ctx.state.db);
  if (!s.ok()) return prefixed("获取专注会话失败: ", s.error());
  return *s ? to_json(**s) : Json(nullptr);
}

Result<Json> get_focus_history_cmd(CommandContext& ctx, const Json& args) {
  auto limit = arg_count(ctx, args, "limit");
  if (!limit.ok()) return std::move(limit).take_error();
  // A 32-bit count: larger limits mean "all".
  const auto bounded =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(*limit, std::numeric_limits<std::uint32_t>::max()));
  auto list = get_focus_history(*ctx.state.db, bounded);
  if (!list.ok()) return prefixed("获取专注历史失败: ", list.error());
  return list_json(*list);
}

Result<Json> get_focus_session_report_cmd(CommandContext& ctx, const Json& args) {
  auto id = arg_text(ctx, args, "sessionId");
  if (!id.ok()) return std::move(id).take_error();
  auto r = get_focus_session_report(*ctx.state.db, *id);
  if (!r.ok()) return prefixed("获取专注报告失败: ", r.error());
  return *r ? to_json(**r) : Json(nullptr);
}

Result<Json> get_focus_rules_cmd(CommandContext& ctx, const Json&) {
  auto rules = load_focus_rules(*ctx.state.db);
  if (!rules.ok()) return prefixed("获取专注规则失败: ", rules.error());
  Json out = Json::array();
  out.push_back(list_json(rules->first));
  out.push_back(list_json(rules->second));
  return out;
}

Result<Json> add_focus_rule_cmd(CommandContext& ctx, const Json& args) {
  auto pattern = arg_text(ctx, args, "pattern");
  if (!pattern.ok()) return std::move(pattern).take_error();
  auto match = arg_text(ctx, args, "matchType");
  if (!match.ok()) return std::move(match).take_error();
  auto white = arg_bool(ctx, args, "isWhitelist");
  if (!white.ok()) return std::move(white).take_error();
  if (Status st = add_focus_rule(*ctx.state.db, *pattern, *match, *white); !st.ok()) {
    return prefixed("添加专注规则失败: ", st.error());
  }
  return Json(nullptr);
}

Result<Json> remove_focus_rule_cmd(CommandContext& ctx, const Json& args) {
  auto id = arg_text(ctx, args, "ruleId");
  if (!id.ok()) return std::move(id).take_error();
  if (Status st = remove_focus_rule(*ctx.state.db, *id); !st.ok()) return prefixed("删除专注规则失败: ", st.error());
  return Json(nullptr);
}

Result<Json> focus_grant_break(CommandContext& ctx, const Json& args) {
  auto seconds = arg_u64(ctx, args, "seconds");
  if (!seconds.ok()) return std::move(seconds).take_error();
  std::lock_guard lock(ctx.state.tracker->mutex);
  ctx.state.tracker->state.grant_break(*seconds);
  return Json(nullptr);
}

Result<Json> focus_return_to_app(CommandContext& ctx, const Json&) {
  if (ctx.state.platform && ctx.state.platform->shell.show_window) ctx.state.platform->shell.show_window();
  return Json(nullptr);
}

Result<Json> get_pending_milestones_cmd(CommandContext& ctx, const Json&) {
  auto list = get_pending_milestones(*ctx.state.db);
  if (!list.ok()) return prefixed("获取里程碑失败: ", list.error());
  return list_json(*list);
}

// Ids marked by one statement: each part holds the connection only briefly and
// stays within the parameters any SQLite build binds (999 in older ones).
constexpr std::size_t kMilestoneIdsPerWrite = 500;

Result<Json> mark_milestones_seen_cmd(CommandContext& ctx, const Json& args) {
  auto ids = arg_text_list(ctx, args, "ids");
  if (!ids.ok()) return std::move(ids).take_error();
  // A long list (milestones gathered over months without a window) is marked
  // in parts; a part that fails ends the call, and the parts before it stay
  // marked, which a repeated mark leaves as they are.
  for (std::size_t at = 0; at < ids->size(); at += kMilestoneIdsPerWrite) {
    const auto first = ids->begin() + static_cast<std::ptrdiff_t>(at);
    const std::vector<std::string> part(first, first + static_cast<std::ptrdiff_t>(
                                                            std::min(kMilestoneIdsPerWrite, ids->size() - at)));
    if (Status st = mark_milestones_seen(*ctx.state.db, part); !st.ok()) return prefixed("标记里程碑失败: ", st.error());
  }
  return Json(nullptr);
}

}  // namespace

void register_focus_commands(CommandRegistry& reg) {
  reg.set("start_focus_session",
          {arg::u64("targetSec", 0, kMaxFocusSec, "a focus length from 0 to 86400 seconds"), arg::opt_text("goalId")},
          start_focus_session_cmd);
  // "completed" ends the session as completed; any other text, the empty one
  // too, ends it as cancelled.
  reg.set("end_focus_session", {arg::text("status")}, end_focus_session_cmd);
  reg.set("get_active_focus_session", {}, get_active_focus_session_cmd);
  reg.set("get_focus_history", {arg::count("limit")}, get_focus_history_cmd);
  reg.set("get_focus_session_report", {arg::text("sessionId")}, get_focus_session_report_cmd);
  reg.set("get_focus_rules", {}, get_focus_rules_cmd);
  // The tracker matches focus rules by process and by domain only; an empty
  // pattern would block every application.
  reg.set("add_focus_rule",
          {arg::text("pattern", kShortText, 1), arg::one_of("matchType", {"process", "domain"}),
           arg::boolean("isWhitelist")},
          add_focus_rule_cmd);
  reg.set("remove_focus_rule", {arg::text("ruleId")}, remove_focus_rule_cmd);
  // A break lasts at most 30 minutes whatever is asked; 0 ends it at the next
  // sample.
  reg.set("focus_grant_break", {arg::u64("seconds")}, focus_grant_break);
  reg.set("focus_return_to_app", {}, focus_return_to_app);
  reg.set("get_pending_milestones", {}, get_pending_milestones_cmd);
  reg.set("mark_milestones_seen", {arg::text_list("ids", kIdListItems)}, mark_milestones_seen_cmd);
}

}  // namespace dw
