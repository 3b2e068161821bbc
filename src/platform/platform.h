// The platform layer: plain records and one table of functions per facility.
// The Linux backend (linux/) fills them from X11, AT-SPI, GTK, libnotify and
// the Secret Service; the fake (fake/) fills them from scripts for tests.
// Nothing here includes anything of ours but plain records.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dw::platform {

// ---- Foreground window (tracker) ------------------------------------------
struct WindowSample {
  std::uint64_t handle = 0;     // opaque window id (X11 window)
  std::string title;            // UTF-8
  std::uint32_t pid = 0;        // 0 when unknown
  std::string exe_path;         // empty when unknown
};

// What the desktop lets the window reader see.
enum class WindowAccess {
  X11,          // every window of the session
  XWayland,     // a Wayland session: only the windows of X11 programs
  WaylandOnly,  // a Wayland session without an X server: no window at all
  NoDisplay,    // no display could be opened
};

struct WindowFacility {
  // The foreground window, or nothing when there is none.
  std::function<std::optional<WindowSample>()> foreground;
  // Minimises one window; false when it could not be done.
  std::function<bool(std::uint64_t handle)> minimize;
  // Which windows can be seen at all.
  std::function<WindowAccess()> access;
};

// ---- Input idle time ------------------------------------------------------
struct IdleFacility {
  // Seconds since the last keyboard or mouse input; 0 when unknown.
  std::function<std::uint64_t()> idle_seconds;
};

// ---- Browser address bar ---------------------------------------------------
// Whether browser addresses can be read.
enum class AddressAccess {
  Ready,        // the session's accessibility flag was on before we started
  EnabledNow,   // we turned it on: browsers started before must be restarted
  Off,          // the flag is off (and could not be turned on)
  Unavailable,  // no accessibility bus in this session
};

struct AddressFacility {
  // The text of the browser window's address field, or nothing when it cannot
  // be read. Answers within a short deadline: a browser that is slow to answer
  // never holds the caller (its answer is used at a later call).
  std::function<std::optional<std::string>(const WindowSample& window)> read_address;
  // Turns the session's accessibility flag on (as assistive tools do), so that
  // browsers started from now on expose their address field. May block for a
  // moment: call it off the main thread, once.
  std::function<AddressAccess()> enable;
  // The state now.
  std::function<AddressAccess()> access;
};

// ---- Application icons ------------------------------------------------------
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4, top-down
};

struct IconFacility {
  // The icon of an application given its executable path (and process name),
  // or nothing when it has none.
  std::function<std::optional<Bitmap>(const std::string& exe_path, const std::string& process_name)> icon_for;
};

// ---- Notifications ---------------------------------------------------------
struct NotifyFacility {
  std::function<bool(const std::string& title, const std::string& body)> notify;
  // Whether a notification server answers now.
  std::function<bool()> server_available;
};

// ---- Launch at sign-in ------------------------------------------------------
struct AutostartFacility {
  // Writes the entry that starts `exe_path` with `args` at sign-in.
  std::function<bool(const std::string& exe_path, const std::string& args)> enable;
  // Removes it; succeeds when there is none.
  std::function<bool()> disable;
  std::function<bool()> is_enabled;
};

// ---- Credentials ------------------------------------------------------------
// Where the entries are kept: "keyring" (the desktop's Secret Service),
// "file" (no Secret Service answers: the session token in an owner-only file
// at `path`, other entries in memory) or "memory" (for this run only).
struct CredentialLocation {
  std::string kind;
  std::string path;
};
struct CredentialFacility {
  std::function<std::optional<std::string>(const std::string& key)> get;
  std::function<bool(const std::string& key, const std::string& value)> set;
  std::function<bool(const std::string& key)> remove;
  std::function<CredentialLocation()> location;
};

// ---- Desktop settings pages ---------------------------------------------------
enum class SettingsPage { Privacy, Notifications };
struct SettingsFacility {
  std::function<bool(SettingsPage page)> open;
};

// ---- Main window, tray and shortcut (driven on the main thread) ---------------
struct ShellFacility {
  std::function<void()> show_window;       // show, unminimise and focus
  std::function<void()> hide_window;
  std::function<bool()> window_visible;
  std::function<std::uint64_t()> window_handle;  // our own window, 0 when none
  // Sends an event with a JSON payload text to the page.
  std::function<void(const std::string& event, const std::string& payload_json)> emit;
  // Sets the text of a tray menu item ("focus", "start_focus", "user", "show", "quit").
  std::function<void(const std::string& item, const std::string& text)> set_tray_item;
  std::function<void(const std::string& tooltip)> set_tray_tooltip;
  // Sets the short text shown beside the tray icon (the tray title).
  std::function<void(const std::string& title)> set_tray_title;
  // Shows the tray icon or takes it off the panel.
  std::function<void(bool visible)> set_tray_visible;
  // Runs fn on the main thread and waits for it (when wait) or not.
  std::function<void(std::function<void()> fn, bool wait)> run_on_main;
  // Asks the application to exit with a code.
  std::function<void(int code)> request_exit;
};

struct Platform {
  WindowFacility window;
  IdleFacility idle;
  AddressFacility address;
  IconFacility icons;
  NotifyFacility notify;
  AutostartFacility autostart;
  CredentialFacility credentials;
  SettingsFacility settings;
  ShellFacility shell;
};

}  // namespace dw::platform
