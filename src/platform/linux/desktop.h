// The desktop pieces of the Linux backend that live on the GTK main thread:
// the tray icon with its menu (Ayatana AppIndicator), the global shortcut
// (an X11 key grab) and the facilities that need no window (notifications,
// credentials, settings pages). Call everything here on the main thread
// unless stated otherwise.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dw::platform::linux_backend {

struct TrayItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

// Builds the tray icon "main" from PNG bytes (written to `icon_dir`, which
// must exist) with the given menu. An empty result means it could not be built.
struct Tray;
struct TrayBuild {
  Tray* tray = nullptr;
  std::string error;
};
TrayBuild tray_create(const std::string& png, const std::string& icon_dir, const std::vector<TrayItem>& items,
                      std::function<void(const std::string& item)> on_item);
void tray_set_item_text(Tray* tray, const std::string& item, const std::string& text);
void tray_set_title(Tray* tray, const std::string& title);
void tray_set_tooltip(Tray* tray, const std::string& tooltip);
// Shows the icon or takes it off the panel (the menu and texts are kept).
void tray_set_visible(Tray* tray, bool visible);

// Grabs Shift+Super+F on the X11 root window; `on_press` runs on the main
// thread once per press (auto-repeat and releases are ignored). False when
// the display is not X11 or another client holds the combination.
bool register_focus_shortcut(std::function<void()> on_press);

// Runs `fn` when the connection to the X display is lost (the desktop session
// ended under the program), in place of the toolkit's handler, which ends the
// process with a failure; the process ends with 0 after `fn`. False when the
// display is not X11.
bool on_display_lost(void (*fn)());

// When GTK would choose its X Input Method module (a Chinese, Japanese, Korean
// or Thai locale, no GTK_IM_MODULE, no module named by the desktop) and no XIM
// server answers, asks GTK for its simple input context instead: the XIM module
// without a server stops the window from drawing after the first key press.
// Call after the toolkit is up and before any window. True when it did.
bool use_simple_input_without_xim_server();

// The session-bus name of the copy that runs on `data_dir`: the application
// identifier and a tag of the folder.
std::string instance_bus_name(const std::string& identifier, const std::string& data_dir);
// Puts the running copy up under `bus_name`: org.freedesktop.Application's
// Activate runs `on_activate` on the main loop. An empty result, else why not.
std::string export_instance(const std::string& identifier, const std::string& bus_name,
                            std::function<void()> on_activate);
// Asks the copy under `bus_name` to activate, waiting up to `wait` for it to
// put its name up; false when it did not answer.
bool activate_running_instance(const std::string& identifier, const std::string& bus_name,
                               std::chrono::milliseconds wait);

NotifyFacility make_notify_facility();
CredentialFacility make_credential_facility();
SettingsFacility make_settings_facility();

// The whole platform: the desktop facilities above, launch at sign-in, the
// tracker's window/idle/address/icon readers, and `shell` from the host.
Platform make_linux_platform(ShellFacility shell);

}  // namespace dw::platform::linux_backend
