#include "platform/linux/autostart.h"
#include "platform/linux/desktop.h"

namespace dw::platform::linux_backend {

Platform make_linux_platform(ShellFacility shell) {
  Platform p;
  // The foreground window, idle time, address bar and icon readers come from
  // the tracker's X11 and AT-SPI backend; until it is linked in they report
  // nothing.
  p.window.foreground = [] { return std::optional<WindowSample>{}; };
  p.window.minimize = [](std::uint64_t) { return false; };
  p.idle.idle_seconds = [] { return std::uint64_t{0}; };
  p.address.read_address = [](const WindowSample&) { return std::optional<std::string>{}; };
  p.icons.icon_for = [](const std::string&, const std::string&) { return std::optional<Bitmap>{}; };
  p.notify = make_notify_facility();
  p.autostart = make_autostart_facility();
  p.credentials = make_credential_facility();
  p.settings = make_settings_facility();
  p.shell = std::move(shell);
  return p;
}

}  // namespace dw::platform::linux_backend
