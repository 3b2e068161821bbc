/*
 * Builds a platform::Platform in which every facility is a lambda over one shared FakeState, so
 * tests script the inputs and read back the effects through the same object. Each lambda captures
 * the state by shared_ptr and holds its mutex for the whole call, including the file work of the
 * autostart facility. Failure flags make the matching facilities answer false with no side
 * effects; the window, idle, address, icon, credential and shell facilities have no such flag.
 * Autostart writes and reads a real desktop entry under the given folder.
 */
#include "platform/fake/fake_platform.h"

#include <fstream>
#include <sstream>

namespace dw::fake {
namespace fs = std::filesystem;

namespace {

// The file name that enable, disable and is_enabled join to autostart_dir.
constexpr const char* kEntryName = "dayweaver.desktop";

// Desktop-entry quoting: the path inside double quotes with ", `, $ and the
// backslash escaped by a backslash, then every backslash doubled for the key
// file, so a path with blanks or quotes stays one argument.
std::string quote_exec(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '\\') {
      out += R"(\\\\)";  // four: one escaped for the command line, doubled for the file
      continue;
    }
    // For the path /a b/"x the result is "/a b/\\"x": blanks stay as they are inside the quotes,
    // and the quote gets two backslashes, which the key-file reading turns into one.
    if (c == '"' || c == '`' || c == '$') out += R"(\\)";
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

void FakeState::set_window(std::optional<platform::WindowSample> w) {
  std::lock_guard lock(mu);
  window = std::move(w);
}

// Appends to the queue, so samples queued by earlier calls are handed out first; a nullopt entry
// answers no window for that call.
void FakeState::queue_windows(std::vector<std::optional<platform::WindowSample>> ws) {
  std::lock_guard lock(mu);
  for (auto& w : ws) window_queue.push_back(std::move(w));
}

void FakeState::set_idle(std::uint64_t seconds) {
  std::lock_guard lock(mu);
  idle = seconds;
}

void FakeState::set_address(std::uint64_t handle, std::string text) {
  std::lock_guard lock(mu);
  addresses[handle] = std::move(text);
}

// Hands back the recorded events and leaves the list empty, so each call sees only what happened
// since the previous one.
std::vector<std::pair<std::string, std::string>> FakeState::take_events() {
  std::lock_guard lock(mu);
  return std::exchange(events, {});
}

std::vector<std::pair<std::string, std::string>> FakeState::take_notifications() {
  std::lock_guard lock(mu);
  return std::exchange(notifications, {});
}

// Treats rgba as 0xRRGGBBAA and writes those four bytes, high byte first, for each of the
// size*size pixels; 0xFF000080 gives the bytes FF 00 00 80 for every pixel.
platform::Bitmap solid_bitmap(std::uint32_t size, std::uint32_t rgba) {
  platform::Bitmap b{size, size, {}};
  b.rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  for (std::uint32_t i = 0; i < size * size; ++i) {
    b.rgba.push_back(static_cast<std::uint8_t>(rgba >> 24));
    b.rgba.push_back(static_cast<std::uint8_t>(rgba >> 16));
    b.rgba.push_back(static_cast<std::uint8_t>(rgba >> 8));
    b.rgba.push_back(static_cast<std::uint8_t>(rgba));
  }
  return b;
}

FakePlatform make_fake_platform(fs::path autostart_dir) {
  auto s = std::make_shared<FakeState>();
  s->autostart_dir = std::move(autostart_dir);
  auto p = std::make_shared<platform::Platform>();

  // Uses up one queued sample per call before falling back to the fixed window, which is answered
  // on every call and never used up.
  p->window.foreground = [s]() -> std::optional<platform::WindowSample> {
    std::lock_guard lock(s->mu);
    if (!s->window_queue.empty()) {
      auto w = std::move(s->window_queue.front());
      s->window_queue.pop_front();
      return w;
    }
    return s->window;
  };
  // A failing minimize records nothing, so minimized lists only the handles that succeeded.
  p->window.minimize = [s](std::uint64_t handle) {
    std::lock_guard lock(s->mu);
    if (s->minimize_fails) return false;
    s->minimized.push_back(handle);
    return true;
  };
  p->idle.idle_seconds = [s] {
    std::lock_guard lock(s->mu);
    return s->idle;
  };
  p->address.read_address = [s](const platform::WindowSample& w) -> std::optional<std::string> {
    std::lock_guard lock(s->mu);
    auto it = s->addresses.find(w.handle);
    if (it == s->addresses.end()) return std::nullopt;
    return it->second;
  };
  // Looks the icon up by executable path only; the second argument is ignored.
  p->icons.icon_for = [s](const std::string& exe, const std::string&) -> std::optional<platform::Bitmap> {
    std::lock_guard lock(s->mu);
    auto it = s->icons.find(exe);
    if (it == s->icons.end()) return std::nullopt;
    return it->second;
  };
  p->notify.notify = [s](const std::string& title, const std::string& body) {
    std::lock_guard lock(s->mu);
    if (s->notify_fails) return false;
    s->notifications.emplace_back(title, body);
    return true;
  };

  // The folder is created with errors ignored, and the answer is whether the flush succeeded, so a
  // missing folder shows up as a failed write. The file is truncated each time, and args follow
  // the quoted path after one space only when they are non-empty.
  p->autostart.enable = [s](const std::string& exe, const std::string& args) {
    std::lock_guard lock(s->mu);
    if (s->autostart_fails) return false;
    std::error_code ec;
    fs::create_directories(s->autostart_dir, ec);
    std::ofstream out(s->autostart_dir / kEntryName, std::ios::trunc);
    out << "[Desktop Entry]\nType=Application\nName=Dayweaver\nExec=" << quote_exec(exe)
        << (args.empty() ? "" : " " + args) << "\nX-GNOME-Autostart-enabled=true\n";
    return static_cast<bool>(out.flush());
  };
  // Removing an entry that does not exist leaves ec clear, so disable still answers true.
  p->autostart.disable = [s] {
    std::lock_guard lock(s->mu);
    if (s->autostart_fails) return false;
    std::error_code ec;
    fs::remove(s->autostart_dir / kEntryName, ec);
    return !ec;
  };
  // Enabled means the entry opens and has neither a Hidden=true nor an
  // X-GNOME-Autostart-enabled=false line. The failure flag is not checked here, and an entry
  // written by enable counts as enabled.
  p->autostart.is_enabled = [s] {
    std::lock_guard lock(s->mu);
    std::ifstream in(s->autostart_dir / kEntryName);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    return text.find("\nHidden=true") == std::string::npos &&
           text.find("\nX-GNOME-Autostart-enabled=false") == std::string::npos;
  };

  p->credentials.get = [s](const std::string& key) -> std::optional<std::string> {
    std::lock_guard lock(s->mu);
    auto it = s->credentials.find(key);
    if (it == s->credentials.end()) return std::nullopt;
    return it->second;
  };
  // Credential writes always succeed and overwrite any earlier value for the key.
  p->credentials.set = [s](const std::string& key, const std::string& value) {
    std::lock_guard lock(s->mu);
    s->credentials[key] = value;
    return true;
  };
  p->credentials.remove = [s](const std::string& key) {
    std::lock_guard lock(s->mu);
    s->credentials.erase(key);
    return true;
  };
  // Reports an in-memory store with an empty second field.
  p->credentials.location = [] { return platform::CredentialLocation{"memory", ""}; };

  p->settings.open = [s](platform::SettingsPage page) {
    std::lock_guard lock(s->mu);
    if (s->settings_fails) return false;
    s->settings_opened.push_back(page);
    return true;
  };

  // Show and hide count every call, even when the visibility does not change.
  p->shell.show_window = [s] {
    std::lock_guard lock(s->mu);
    s->visible = true;
    ++s->show_calls;
  };
  p->shell.hide_window = [s] {
    std::lock_guard lock(s->mu);
    s->visible = false;
    ++s->hide_calls;
  };
  p->shell.window_visible = [s] {
    std::lock_guard lock(s->mu);
    return s->visible;
  };
  p->shell.window_handle = [s] {
    std::lock_guard lock(s->mu);
    return s->own_window;
  };
  p->shell.emit = [s](const std::string& event, const std::string& payload) {
    std::lock_guard lock(s->mu);
    s->events.emplace_back(event, payload);
  };
  // Item texts are kept by id, and each write replaces the previous text.
  p->shell.set_tray_item = [s](const std::string& item, const std::string& text) {
    std::lock_guard lock(s->mu);
    s->tray_items[item] = text;
  };
  p->shell.set_tray_tooltip = [s](const std::string& tooltip) {
    std::lock_guard lock(s->mu);
    s->tray_tooltip = tooltip;
  };
  p->shell.set_tray_title = [s](const std::string& title) {
    std::lock_guard lock(s->mu);
    s->tray_title = title;
  };
  p->shell.set_tray_visible = [s](bool visible) {
    std::lock_guard lock(s->mu);
    s->tray_visible = visible;
  };
  // The fake has no event loop: "the main thread" is the caller.
  p->shell.run_on_main = [](std::function<void()> fn, bool) { fn(); };
  // Records the requested code; a later request overwrites an earlier one.
  p->shell.request_exit = [s](int code) {
    std::lock_guard lock(s->mu);
    s->exit_code = code;
  };
  return FakePlatform{s, p};
}

}  // namespace dw::fake
