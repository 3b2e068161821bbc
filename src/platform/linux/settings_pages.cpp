#include <glib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/desktop.h"
#include "platform/settings_programs.h"

namespace dw::platform::linux_backend {
namespace {

// Starts the program and tells whether it opened something: an exit with a
// failure status is a failure; a program still running after a few seconds is
// a settings window that stays open.
bool run_opener(gchar** argv) {
  GPid pid = 0;
  GError* error = nullptr;
  bool started = g_spawn_async(nullptr, argv, nullptr,
                               GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                           G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                               nullptr, nullptr, &pid, &error);
  if (error) g_error_free(error);
  if (!started) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Reaped later so that it does not linger as a zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace

SettingsFacility make_settings_facility() {
  SettingsFacility f;
  f.open = [](SettingsPage page) {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    auto program = settings_program(page, desktop ? desktop : "", [](const std::string& name) {
      gchar* found = g_find_program_in_path(name.c_str());
      const bool ok = found != nullptr;
      g_free(found);
      return ok;
    });
    // No settings program: nothing to open (the caller says so).
    if (!program) return false;
    std::vector<gchar*> argv;
    for (auto& arg : *program) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return run_opener(argv.data());
  };
  return f;
}

}  // namespace dw::platform::linux_backend
