// Tracking control, settings, categories, pins, rules and application icons.
#include <fmt/format.h>

#include <filesystem>

#include "commands/argument_checks.h"
#include "commands/command.h"
#include "records/reader.h"
#include "database/reports.h"
#include "core/time.h"
#include "database/classification.h"
#include "database/settings.h"
#include "database/tracking.h"
#include "icon_extractor/icon_extractor.h"
#include "lib/log.h"
#include "platform/platform.h"
#include "tracker/tracker_state.h"

namespace dw {

namespace {


// Converts each item with its own `to_json`, giving a JSON array, which is empty for no items.
template <class T>
Json list_json(const std::vector<T>& items) {
  Json out = Json::array();
  for (const auto& i : items) out.push_back(to_json(i));
  return out;
}

// Without a platform, icon extraction gets an empty facility instead of a null reference. The
// empty one is built once and lives for the whole program.
const platform::IconFacility& icons_of(const AppState& s) {
  static const platform::IconFacility none{};
  return s.platform ? s.platform->icons : none;
}

Result<Json> start_tracking(CommandContext& ctx, const Json&) {
  AppState& s = ctx.state;
  {
    // The check and the start happen under one lock, so two calls cannot both start tracking.
    std::lock_guard lock(s.tracker->mutex);
    // Already tracking: answers true without starting a second loop.
    if (s.tracker->state.is_tracking) return Json(true);
    s.tracker->state.start();
  }
  // The loop is spawned after the lock is released.
  spawn_tracker_loop(s.tracker, s.tracker_loop_running);
  return Json(true);
}

Result<Json> stop_tracking(CommandContext& ctx, const Json&) {
  std::lock_guard lock(ctx.state.tracker->mutex);
  ctx.state.tracker->state.stop();
  // Answers true once tracking has stopped, read under the same lock as the stop.
  return Json(!ctx.state.tracker->state.is_tracking);
}

// Answers the new state: false after stopping, true after starting. Only a start spawns the loop,
// outside the lock.
Result<Json> toggle_tracking(CommandContext& ctx, const Json&) {
  AppState& s = ctx.state;
  {
    std::lock_guard lock(s.tracker->mutex);
    if (s.tracker->state.is_tracking) {
      s.tracker->state.stop();
      return Json(false);
    }
    s.tracker->state.start();
  }
  spawn_tracker_loop(s.tracker, s.tracker_loop_running);
  return Json(true);
}

Result<Json> get_tracking_status(CommandContext& ctx, const Json&) {
  AppState& s = ctx.state;
  TrackingStatus status;
  {
    // All fields are read under the tracker lock, so the flag, sample and session start belong to
    // one moment.
    std::lock_guard lock(s.tracker->mutex);
    // The status has no error of its own: totals that cannot be read show as 0.
    if (auto totals = get_today_totals(*s.db, s.clock.utc_now()); totals.ok()) {
      // Negative totals are clamped to 0 before the cast to unsigned.
      status.today_total_sec = static_cast<std::uint64_t>(std::max<std::int64_t>(totals->active_sec, 0));
      status.today_focus_sec = static_cast<std::uint64_t>(std::max<std::int64_t>(totals->focus_sec, 0));
    }
    status.is_tracking = s.tracker->state.is_tracking;
    status.current_app = s.tracker->state.last_sample;
    status.session_start_time = s.tracker->state.session_started_at;
  }
  return to_json(status);
}

Result<Json> get_settings(CommandContext& ctx, const Json&) { return to_json(load_settings(*ctx.state.db)); }

Result<Json> update_settings(CommandContext& ctx, const Json& args) {
  auto settings = arg_record<Settings>(ctx, args, "settings", read_settings);
  if (!settings.ok()) return std::move(settings).take_error();
  // The settings are saved before they are applied: a failed save changes neither the tracker nor
  // the tray.
  if (Status st = save_settings(*ctx.state.db, *settings); !st.ok()) return prefixed("保存设置失败: ", st.error());
  // The tracker is optional here, and the saved settings still stand without it.
  if (ctx.state.tracker) {
    std::lock_guard lock(ctx.state.tracker->mutex);
    ctx.state.tracker->state.apply_settings(*settings);
  }
  // The tray switch acts at once; at start-up the shell reads the same record.
  if (auto* p = ctx.state.platform.get(); p && p->shell.set_tray_visible) p->shell.set_tray_visible(settings->show_tray_icon);
  return Json(nullptr);
}

Result<Json> get_kv_setting(CommandContext& ctx, const Json& args) {
  auto key = arg_text(ctx, args, "key");
  if (!key.ok()) return std::move(key).take_error();
  auto value = get_kv_setting(*ctx.state.db, *key);
  if (!value.ok()) return prefixed("读取设置失败: ", value.error());
  // A key with no stored value answers null, not an error.
  return *value ? Json(**value) : Json(nullptr);
}

Result<Json> set_kv_setting(CommandContext& ctx, const Json& args) {
  auto key = arg_text(ctx, args, "key");
  if (!key.ok()) return std::move(key).take_error();
  auto value = arg_text(ctx, args, "value");
  if (!value.ok()) return std::move(value).take_error();
  if (Status st = set_kv_setting(*ctx.state.db, *key, *value); !st.ok()) return prefixed("写入设置失败: ", st.error());
  return Json(nullptr);
}

Result<Json> get_categories_cmd(CommandContext& ctx, const Json&) {
  auto list = get_categories(*ctx.state.db);
  if (!list.ok()) return prefixed("获取分类失败: ", list.error());
  return list_json(*list);
}

Result<Json> add_category_cmd(CommandContext& ctx, const Json& args) {
  auto c = arg_record<Category>(ctx, args, "category", read_category);
  if (!c.ok()) return std::move(c).take_error();
  if (Status st = add_category(*ctx.state.db, *c); !st.ok()) return prefixed("添加分类失败: ", st.error());
  return Json(nullptr);
}

Result<Json> update_category_cmd(CommandContext& ctx, const Json& args) {
  auto c = arg_record<Category>(ctx, args, "category", read_category);
  if (!c.ok()) return std::move(c).take_error();
  if (Status st = update_category(*ctx.state.db, *c); !st.ok()) return prefixed("更新分类失败: ", st.error());
  return Json(nullptr);
}

Result<Json> delete_category_cmd(CommandContext& ctx, const Json& args) {
  auto id = arg_text(ctx, args, "categoryId");
  if (!id.ok()) return std::move(id).take_error();
  if (Status st = delete_category(*ctx.state.db, *id); !st.ok()) return prefixed("删除分类失败: ", st.error());
  return Json(nullptr);
}

Result<Json> get_user_app_categories_cmd(CommandContext& ctx, const Json&) {
  auto list = get_user_app_categories(*ctx.state.db);
  if (!list.ok()) return prefixed("获取用户分类映射失败: ", list.error());
  return list_json(*list);
}

Result<Json> set_app_category_cmd(CommandContext& ctx, const Json& args) {
  auto app = arg_text(ctx, args, "appId");
  if (!app.ok()) return std::move(app).take_error();
  auto cat = arg_text(ctx, args, "categoryId");
  if (!cat.ok()) return std::move(cat).take_error();
  auto name = arg_opt_text(ctx, args, "customName");
  if (!name.ok()) return std::move(name).take_error();
  // The current instant is passed to the store as stored timestamp text.
  std::string now = timestamp_stored_text(ctx.state.clock.utc_now());
  if (Status st = set_app_category(*ctx.state.db, *app, *cat, *name, now); !st.ok()) {
    return prefixed("设置应用分类失败: ", st.error());
  }
  return Json(nullptr);
}

Result<Json> get_detected_apps_cmd(CommandContext& ctx, const Json&) {
  auto list = get_detected_apps(*ctx.state.db);
  if (!list.ok()) return prefixed("获取应用列表失败: ", list.error());
  return list_json(*list);
}

Result<Json> add_rule_cmd(CommandContext& ctx, const Json& args) {
  auto r = arg_record<Rule>(ctx, args, "rule", read_rule);
  if (!r.ok()) return std::move(r).take_error();
  if (Status st = add_rule(*ctx.state.db, *r); !st.ok()) return prefixed("添加规则失败: ", st.error());
  return Json(nullptr);
}

Result<Json> update_rule_cmd(CommandContext& ctx, const Json& args) {
  auto r = arg_record<Rule>(ctx, args, "rule", read_rule);
  if (!r.ok()) return std::move(r).take_error();
  if (Status st = update_rule(*ctx.state.db, *r); !st.ok()) return prefixed("更新规则失败: ", st.error());
  return Json(nullptr);
}

Result<Json> delete_rule_cmd(CommandContext& ctx, const Json& args) {
  auto id = arg_text(ctx, args, "ruleId");
  if (!id.ok()) return std::move(id).take_error();
  if (Status st = delete_rule(*ctx.state.db, *id); !st.ok()) return prefixed("删除规则失败: ", st.error());
  return Json(nullptr);
}

Result<Json> check_distraction_cmd(CommandContext& ctx, const Json& args) {
  auto app = arg_text(ctx, args, "appId");
  if (!app.ok()) return std::move(app).take_error();
  auto domain = arg_opt_text(ctx, args, "domain");
  if (!domain.ok()) return std::move(domain).take_error();
  auto rules = load_blocking_rules(*ctx.state.db);
  if (!rules.ok()) return prefixed("获取屏蔽规则失败: ", rules.error());
  // An absent domain is passed on as absent, and the rules decide with the application alone.
  return Json(is_distraction(*rules, *app, *domain));
}

Result<Json> refresh_missing_icons(CommandContext& ctx, const Json&) {
  const AppState& s = ctx.state;
  // A missing data directory is refused before the app list is read.
  if (s.data_dir.empty()) return err("获取应用数据目录失败: 未设置数据目录");
  auto apps = list_apps(*s.db);
  if (!apps.ok()) return prefixed("读取应用列表失败: ", apps.error());
  std::uint64_t refreshed = 0;
  for (const AppInfo& a : *apps) {
    std::error_code ec;
    // An icon whose file still exists is kept. Because `exists` is given an error code, a path
    // that cannot be checked counts as missing and is extracted again.
    if (a.icon_path && std::filesystem::exists(*a.icon_path, ec)) continue;
    auto path = icon_extractor::extract_app_icon(icons_of(s), a.app_id, a.process_name, s.data_dir, a.exe_path);
    // An app whose icon cannot be extracted is skipped silently.
    if (!path) continue;
    if (Status st = update_app_icon_path(*s.db, a.app_id, *path); !st.ok()) {
      // A failed path update is logged and not counted, and the loop goes on with the next app.
      log::warn(log::kCommands, fmt::format("refresh_missing_icons: 更新 {} 失败: {}", a.app_id, st.error()));
      continue;
    }
    ++refreshed;
  }
  // Answers how many apps got a new icon path stored.
  return Json(refreshed);
}

Result<Json> refresh_app_icon(CommandContext& ctx, const Json& args) {
  const AppState& s = ctx.state;
  auto id = arg_text(ctx, args, "appId");
  if (!id.ok()) return std::move(id).take_error();
  auto app = get_app(*s.db, *id);
  if (!app.ok()) return prefixed("获取应用信息失败: ", app.error());
  // An unknown app id is refused before the data directory is checked.
  if (!*app) return err(fmt::format("应用 {} 不存在", quoted_part(*id)));
  if (s.data_dir.empty()) return err("获取应用数据目录失败: 未设置数据目录");
  std::error_code ec;
  // The old icon file is removed first, and a failed removal is ignored, so extraction writes a
  // fresh file.
  std::filesystem::remove(icon_extractor::icon_file_path(s.data_dir, *id), ec);
  auto path = icon_extractor::extract_app_icon(icons_of(s), *id, (*app)->process_name, s.data_dir, (*app)->exe_path);
  // When nothing can be extracted the answer is null. The old file is already gone, and the stored
  // path is left unchanged.
  if (!path) return Json(nullptr);
  if (Status st = update_app_icon_path(*s.db, *id, *path); !st.ok()) return prefixed("更新图标路径失败: ", st.error());
  return Json(*path);
}

}  // namespace

void register_tracking_commands(CommandRegistry& reg) {
  reg.set("start_tracking", {}, start_tracking);
  reg.set("stop_tracking", {}, stop_tracking);
  reg.set("toggle_tracking", {}, toggle_tracking);
  reg.set("get_tracking_status", {}, get_tracking_status);
  reg.set("get_settings", {}, get_settings);
  reg.set("update_settings", {arg::record("settings", "Settings", check_with<Settings, read_settings_arg>)},
          update_settings);
  // The cast picks this command from the same-named database function.
  reg.set("get_kv_setting", {arg::text("key")},
          static_cast<Result<Json> (*)(CommandContext&, const Json&)>(get_kv_setting));
  reg.set("set_kv_setting", {arg::text("key"), arg::text("value", kSettingText)},
          static_cast<Result<Json> (*)(CommandContext&, const Json&)>(set_kv_setting));
  reg.set("get_categories", {}, get_categories_cmd);
  reg.set("add_category", {arg::record("category", "Category", check_with<Category, read_category_arg>)},
          add_category_cmd);
  reg.set("update_category", {arg::record("category", "Category", check_with<Category, read_category_arg>)},
          update_category_cmd);
  reg.set("delete_category", {arg::text("categoryId")}, delete_category_cmd);
  reg.set("get_user_app_categories", {}, get_user_app_categories_cmd);
  reg.set("set_app_category", {arg::text("appId"), arg::text("categoryId"), arg::opt_text("customName")},
          set_app_category_cmd);
  reg.set("get_detected_apps", {}, get_detected_apps_cmd);
  reg.set("add_rule", {arg::record("rule", "Rule", check_with<Rule, read_rule_arg>)}, add_rule_cmd);
  reg.set("update_rule", {arg::record("rule", "Rule", check_with<Rule, read_rule_arg>)}, update_rule_cmd);
  reg.set("delete_rule", {arg::text("ruleId")}, delete_rule_cmd);
  reg.set("check_distraction", {arg::text("appId"), arg::opt_text("domain")}, check_distraction_cmd);
  reg.set("refresh_missing_icons", {}, refresh_missing_icons);
  reg.set("refresh_app_icon", {arg::text("appId")}, refresh_app_icon);
}

}  // namespace dw
