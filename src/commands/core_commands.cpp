// The application core's own commands: tray texts, the signed-in user line and
// the operating-system commands.
#include <fmt/format.h>

#include "commands/argument_checks.h"
#include "commands/command.h"
#include "lib/log.h"
#include "lib/platform_status.h"
#include "lib/tray.h"
#include "platform/platform.h"

namespace dw {
namespace {

// Returns a pointer to one member facility of the shared Platform, or null when no platform is
// set. Callers also test the facility's function before calling it.
template <class F>
auto facility(CommandContext& ctx, F platform::Platform::*member) -> F* {
  return ctx.state.platform ? &(ctx.state.platform.get()->*member) : nullptr;
}

Result<Json> set_tray_labels_cmd(CommandContext& ctx, const Json& args) {
  // This reads with read_tray_labels, while registration checks the value with
  // read_tray_labels_arg.
  auto labels = arg_record<TrayLabels>(ctx, args, "labels", read_tray_labels);
  if (!labels.ok()) return std::move(labels).take_error();
  set_tray_labels(ctx.state, std::move(*labels));
  return Json(nullptr);
}

Result<Json> update_tray_user_cmd(CommandContext& ctx, const Json& args) {
  // An absent name gives an empty optional, which set_tray_user receives just as it does from
  // clear_tray_user_cmd.
  auto name = arg_opt_text(ctx, args, "name");
  if (!name.ok()) return std::move(name).take_error();
  set_tray_user(ctx.state, std::move(*name));
  return Json(nullptr);
}

Result<Json> clear_tray_user_cmd(CommandContext& ctx, const Json&) {
  set_tray_user(ctx.state, std::nullopt);
  return Json(nullptr);
}

Result<Json> check_permissions_cmd(CommandContext& ctx, const Json&) {
  // The raw platform pointer is passed on, and it is null when no platform is set.
  return to_json(permission_status(ctx.state.platform.get()));
}

// The user's "Authorize": turns the session's accessibility support on (the
// desktop keeps it as the user's setting), so that browsers started from now
// on expose their address bar. Nothing else turns it on. The answer says
// whether addresses can be read now.
Result<Json> request_accessibility_permission_cmd(CommandContext& ctx, const Json&) {
  auto* f = facility(ctx, &platform::Platform::address);
  // When there is no address facility or no enable function, the answer is true and nothing is
  // called.
  if (f == nullptr || !f->enable) return Json(true);
  switch (f->enable()) {
    case platform::AddressAccess::Ready:
      log::info(log::kCommands, "会话的辅助功能已开启，可以读取浏览器网址");
      return Json(true);
    case platform::AddressAccess::EnabledNow:
      log::info(log::kCommands, "已按用户授权开启会话的辅助功能 (org.a11y.Status.IsEnabled)；在此之前启动的浏览器需重新启动后才能读取网址");
      return Json(true);
    case platform::AddressAccess::Off:
      log::warn(log::kCommands, "无法开启会话的辅助功能，浏览器网址不会被记录");
      return Json(false);
    case platform::AddressAccess::Unavailable:
      // Unavailable falls through to the warning below, so this path answers false.
      break;
  }
  log::warn(log::kCommands, "当前会话没有辅助功能总线 (AT-SPI)，浏览器网址不会被记录");
  return Json(false);
}

Result<Json> open_settings_page(CommandContext& ctx, platform::SettingsPage page) {
  auto* f = facility(ctx, &platform::Platform::settings);
  // The answer is false when the facility is absent, has no open function, or open returns false.
  return Json(f != nullptr && f->open && f->open(page));
}

Result<Json> get_idle_time_cmd(CommandContext& ctx, const Json&) {
  return Json(idle_seconds(ctx.state.platform.get()));
}

Result<Json> enable_autostart_cmd(CommandContext& ctx, const Json&) {
  auto* f = facility(ctx, &platform::Platform::autostart);
  if (f == nullptr || !f->enable) return err("启用自启动失败: launch at sign-in is not available");
  // The launch entry runs this executable with "--minimized".
  if (!f->enable(ctx.state.exe_path, "--minimized")) return err("启用自启动失败: the launch entry could not be written");
  return Json(true);
}

Result<Json> disable_autostart_cmd(CommandContext& ctx, const Json&) {
  auto* f = facility(ctx, &platform::Platform::autostart);
  if (f == nullptr || !f->disable) return err("禁用自启动失败: launch at sign-in is not available");
  if (!f->disable()) return err("禁用自启动失败: the launch entry could not be removed");
  return Json(true);
}

Result<Json> is_autostart_enabled_cmd(CommandContext& ctx, const Json&) {
  auto* f = facility(ctx, &platform::Platform::autostart);
  if (f == nullptr || !f->is_enabled) return err("检查自启动状态失败: launch at sign-in is not available");
  return Json(f->is_enabled());
}

Result<Json> send_notification_cmd(CommandContext& ctx, const Json& args) {
  // The title is read first, so its refusal is the one reported when both are bad. The
  // registration has already checked their lengths.
  auto title = arg_text(ctx, args, "title");
  if (!title.ok()) return std::move(title).take_error();
  auto body = arg_text(ctx, args, "body");
  if (!body.ok()) return std::move(body).take_error();
  auto* f = facility(ctx, &platform::Platform::notify);
  if (f == nullptr || !f->notify) return err("发送通知失败: notifications are not available");
  if (!f->notify(*title, *body)) return err("发送通知失败: the notification could not be shown");
  return Json(nullptr);
}

}  // namespace

void register_core_commands(CommandRegistry& reg) {
  // check_with turns the reader into a Status check, so a bad record is refused before
  // set_tray_labels_cmd runs.
  reg.set("set_tray_labels", {arg::record("labels", "TrayLabels", check_with<TrayLabels, read_tray_labels_arg>)},
          set_tray_labels_cmd);
  reg.set("update_tray_user", {arg::opt_text("name")}, update_tray_user_cmd);
  reg.set("clear_tray_user", {}, clear_tray_user_cmd);
  reg.set("check_permissions", {}, check_permissions_cmd);
  reg.set("request_accessibility_permission", {}, request_accessibility_permission_cmd);
  reg.set("open_permission_settings", {},
          [](CommandContext& ctx, const Json&) { return open_settings_page(ctx, platform::SettingsPage::Privacy); });
  reg.set("open_notification_settings", {}, [](CommandContext& ctx, const Json&) {
    return open_settings_page(ctx, platform::SettingsPage::Notifications);
  });
  reg.set("get_idle_time", {}, get_idle_time_cmd);
  reg.set("enable_autostart", {}, enable_autostart_cmd);
  reg.set("disable_autostart", {}, disable_autostart_cmd);
  reg.set("is_autostart_enabled", {}, is_autostart_enabled_cmd);
  // The title is limited to kShortText characters and the body to kLongText, and both are
  // required.
  reg.set("send_notification", {arg::text("title"), arg::text("body", kLongText)}, send_notification_cmd);
}

}  // namespace dw
