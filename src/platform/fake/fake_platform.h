// A scripted stand-in for every platform facility, for tests and the test host.
//
// Tests set what the machine "shows" (foreground window, idle seconds, address
// bar texts, icons) and read back what the program did (notifications, tray
// texts, events, settings pages, minimised windows, exit requests). Every
// member is guarded by `mu`; use the helpers, or lock `mu` around direct access.
//
//   auto fake = dw::fake::make_fake_platform(temp_dir);
//   fake.state->set_window({{1, "main.cpp - editor", 42, "/usr/bin/code"}});
//   state.platform = fake.platform;
//
// Launch at sign-in writes "<autostart_dir>/dayweaver.desktop" with the
// executable's path quoted, as the desktop backend does.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace dw::fake {

struct FakeState {
  mutable std::mutex mu;

  // Foreground window: queued samples are handed out one per call; when the
  // queue is empty, `window` is answered.
  std::optional<platform::WindowSample> window;
  std::deque<std::optional<platform::WindowSample>> window_queue;
  std::vector<std::uint64_t> minimized;  // handles passed to minimize
  bool minimize_fails = false;

  std::uint64_t idle = 0;
  std::map<std::uint64_t, std::string> addresses;                 // by window handle
  std::map<std::string, platform::Bitmap> icons;                  // by executable path
  std::vector<std::pair<std::string, std::string>> notifications;  // title, body
  bool notify_fails = false;

  std::filesystem::path autostart_dir;
  bool autostart_fails = false;

  std::map<std::string, std::string> credentials;
  std::vector<platform::SettingsPage> settings_opened;
  bool settings_fails = false;

  // Shell.
  bool visible = true;
  std::uint64_t own_window = 1;
  int show_calls = 0;
  int hide_calls = 0;
  std::vector<std::pair<std::string, std::string>> events;  // event, JSON payload
  std::map<std::string, std::string> tray_items;             // item id -> text
  std::string tray_title;
  std::string tray_tooltip;
  bool tray_visible = true;
  std::optional<int> exit_code;

  void set_window(std::optional<platform::WindowSample> w);
  void queue_windows(std::vector<std::optional<platform::WindowSample>> ws);
  void set_idle(std::uint64_t seconds);
  void set_address(std::uint64_t handle, std::string text);
  std::vector<std::pair<std::string, std::string>> take_events();
  std::vector<std::pair<std::string, std::string>> take_notifications();
};

struct FakePlatform {
  std::shared_ptr<FakeState> state;
  std::shared_ptr<platform::Platform> platform;
};

FakePlatform make_fake_platform(std::filesystem::path autostart_dir);

// Solid-colour test icons: opaque, mask-only (alpha all zero) and fully
// transparent variants.
platform::Bitmap solid_bitmap(std::uint32_t size, std::uint32_t rgba);

}  // namespace dw::fake
