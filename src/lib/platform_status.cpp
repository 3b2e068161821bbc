/*
 * Reports what this desktop lets the program observe and how long input has been idle, by asking
 * the optional probes of a platform::Platform and falling back when a probe is absent.
 * permission_status turns the window and accessibility answers into flags plus one reason code and
 * message, and it checks window trouble before address trouble.
 */
#include "lib/platform_status.h"

#include "platform/platform.h"

namespace dw {

PermissionStatus windows_permission_status() {
  return PermissionStatus{true, true, true, "windows", "Windows 平台不需要额外权限"};
}

PermissionStatus permission_status(const platform::Platform* p) {
  // Without a platform or a window probe there is nothing to ask, so the constant record is
  // returned.
  if (p == nullptr || !p->window.access) return windows_permission_status();
  using platform::AddressAccess;
  using platform::WindowAccess;
  PermissionStatus s;
  s.platform = "linux";
  const WindowAccess windows = p->window.access();
  s.accessibility = windows == WindowAccess::X11 || windows == WindowAccess::XWayland;
  s.screen_recording = s.accessibility;
  const AddressAccess address = p->address.access ? p->address.access() : AddressAccess::Unavailable;
  // Browser addresses count as readable only when windows are. For example, X11 with
  // AddressAccess::Ready gives true, while NoDisplay with Ready gives false.
  s.address_reading = s.accessibility && (address == AddressAccess::Ready || address == AddressAccess::EnabledNow);
  s.notifications = p->notify.server_available && p->notify.server_available();
  // The first matching case wins, so XWayland with EnabledNow reports "xwayland", not
  // "restart_browsers".
  if (windows == WindowAccess::WaylandOnly) {
    s.reason = "wayland_only";
    s.message = "Wayland 会话中没有 X11 (XWayland) 窗口，无法识别前台应用，不会记录任何活动";
  } else if (windows == WindowAccess::NoDisplay) {
    s.reason = "no_display";
    s.message = "无法连接显示服务器，无法识别前台应用";
  } else if (address == AddressAccess::Unavailable) {
    s.reason = "no_accessibility_bus";
    s.message = "当前会话没有辅助功能总线 (AT-SPI)，无法读取浏览器网址";
  } else if (address == AddressAccess::Off) {
    s.reason = "accessibility_off";
    s.message = "会话的辅助功能已关闭，无法读取浏览器网址";
  } else if (windows == WindowAccess::XWayland) {
    s.reason = "xwayland";
    s.message = "Wayland 会话：只能识别 X11 (XWayland) 程序的窗口";
  } else if (address == AddressAccess::EnabledNow) {
    s.reason = "restart_browsers";
    s.message = "已为本会话开启辅助功能；在 Dayweaver 之前启动的浏览器需重新启动后才能读取网址";
  } else {
    s.reason = "ready";
    s.message = "可以识别前台应用并读取浏览器网址";
  }
  return s;
}

std::uint64_t idle_seconds(const platform::Platform* p) {
  if (p == nullptr || !p->idle.idle_seconds) return 0;
  return p->idle.idle_seconds();
}

}  // namespace dw
