#include "platform/linux/autostart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace dw::platform::linux_backend {
namespace fs = std::filesystem;

fs::path autostart_entry_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  if (xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".config";
  else base = "/tmp";
  return base / "autostart" / "dayweaver.desktop";
}

Result<std::string> autostart_exec_line(const std::string& exe_path, const std::string& args) {
  if (exe_path.empty()) return err("no executable path");
  if (exe_path.find_first_of("\n\r") != std::string::npos) return err("executable path contains a line break");
  // Inside double quotes, `"`, '`', '$' and '\' take a backslash; then the
  // value's own escape rule doubles every backslash. '%' starts a field code.
  std::string quoted = "\"";
  for (char c : exe_path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return args.empty() ? escaped : escaped + " " + args;
}

Status write_autostart_entry(const fs::path& file, const std::string& exe_path, const std::string& args) {
  auto exec = autostart_exec_line(exe_path, args);
  if (!exec.ok()) return std::move(exec).take_error();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return err(file.parent_path().string() + ": " + ec.message());
  fs::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return err(tmp.string() + ": " + std::strerror(errno));
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Dayweaver\n"
        << "Comment=时间追踪与效率管理应用\n"
        << "Exec=" << *exec << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    if (!out) return err(tmp.string() + ": " + std::strerror(errno));
  }
  fs::rename(tmp, file, ec);
  if (ec) return err(file.string() + ": " + ec.message());
  return {};
}

Result<bool> autostart_entry_enabled(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    if (ec) return err(file.string() + ": " + ec.message());
    return false;
  }
  std::ifstream in(file);
  if (!in) return err(file.string() + ": " + std::strerror(errno));
  bool in_entry = false, has_exec = false, off = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry) continue;
    if (line.rfind("Exec=", 0) == 0) has_exec = line.size() > 5;
    // The desktop's own switch for start-up entries.
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") off = true;
  }
  return has_exec && !off;
}

Status remove_autostart_entry(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  if (ec) return err(file.string() + ": " + ec.message());
  return {};
}

AutostartFacility make_autostart_facility() {
  AutostartFacility f;
  f.enable = [](const std::string& exe, const std::string& args) {
    return write_autostart_entry(autostart_entry_path(), exe, args).ok();
  };
  f.disable = [] { return remove_autostart_entry(autostart_entry_path()).ok(); };
  f.is_enabled = [] {
    auto r = autostart_entry_enabled(autostart_entry_path());
    return r.ok() && *r;
  };
  return f;
}

}  // namespace dw::platform::linux_backend
