// The GTK host: the main window with its WebKitGTK view, the application's
// scheme and the local-file scheme, the page bridge and events, the tray and
// the global shortcut. Everything here runs on the GTK main thread except
// `run_on_main` and the replies, which any thread may use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/json.h"
#include "platform/linux/desktop.h"
#include "shell/context.h"
#include "shell/module_commands.h"

namespace dw::shell {

struct WindowEvent {
  enum Kind { Resized, Moved, CloseRequested, Destroyed, Focused } kind;
  std::string label;
  std::int64_t x = 0, y = 0;       // Moved
  std::uint64_t width = 0, height = 0;  // Resized
  bool focused = false;            // Focused
};

// What the host hands to the application.
struct HostHooks {
  // An admitted application command; reply answers it once, from any thread,
  // with compact JSON (the error text as a JSON string when !ok).
  std::function<void(std::string cmd, Json args, std::function<void(bool ok, std::string json)> reply)> invoke;
  std::function<void(const WindowEvent&)> window_event;
  std::function<void(const std::string& item)> tray_item;
  std::function<void(std::optional<int> code)> exit_requested;  // before the loop ends
  std::function<void()> exited;                                  // after it ended
};

// Creates the main window from the configuration (GTK must be initialised).
void host_create(const Context& ctx, HostHooks hooks);

// Serves asset-protocol files from this folder (the application icons).
void host_set_icon_dir(const std::filesystem::path& dir);
// The folder where the tray picture is written for the indicator.
platform::linux_backend::TrayBuild host_create_tray(const std::vector<platform::linux_backend::TrayItem>& items);

// The shell facility of the platform layer, backed by this host.
platform::ShellFacility host_shell_facility();

void host_show_window();
void host_hide_window();
// Runs the main loop until an exit is requested; returns the exit code.
int host_run();
// Asks the loop to end with the code (any thread).
void host_request_exit(int code);
// Whether the page asked to restart the process once the loop has ended.
bool host_restart_requested();
// What a restart starts: the release an update installed, else this program.
std::filesystem::path host_relaunch_executable();

}  // namespace dw::shell
