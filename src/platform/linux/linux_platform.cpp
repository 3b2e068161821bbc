/*
 * Assembles the Linux Platform from the desktop tracker facilities, this backend's notification,
 * autostart, credential and settings facilities, and the shell the caller supplies.
 */
#include "platform/linux/autostart.h"
#include "platform/linux/desktop.h"
#include "platform/linux/tracker_facilities.h"

namespace dw::platform::linux_backend {

Platform make_linux_platform(ShellFacility shell) {
  Platform p;
  desktop::fill_tracker_facilities(p);
  p.notify = make_notify_facility();
  p.autostart = make_autostart_facility();
  p.credentials = make_credential_facility();
  p.settings = make_settings_facility();
  p.shell = std::move(shell);
  return p;
}

}  // namespace dw::platform::linux_backend
