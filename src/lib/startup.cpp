/*
 * Runs the non-window start-up steps. begin_run settles the log directory and the run records
 * before the logger and panic hook exist. setup_app_state opens the database, builds the shared
 * AppState and tidies state left behind by earlier runs.
 */
#include "lib/startup.h"

#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "database/schema.h"
#include "database/startup_cleanup.h"
#include "lib/log.h"
#include "lib/panic.h"
#include "lib/platform_status.h"
#include "lib/run_records.h"
#include "lib/tray.h"

namespace dw {
namespace fs = std::filesystem;

// Checks every argument, argv[0] included, and skips null entries. Only an exact whole-string
// match counts, so "--minimized=1" does not.
bool has_minimized_flag(int argc, const char* const* argv) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr && std::strcmp(argv[i], "--minimized") == 0) return true;
  }
  return false;
}

RunStart begin_run(int argc, const char* const* argv, std::string_view version, const RunPlace& place, Clock clock) {
  RunStart run;
  run.start_minimized = has_minimized_flag(argc, argv);
  run.log_dir = log::run_log_dir(std::getenv("HOME"), place.data_dir, place.usual_data_dir);
  (void)log::prepare_log_dir(run.log_dir);
  // The previous record must be judged before start_exit_tracker writes this run's "running"
  // record over last-exit.json; otherwise the interruption would be lost.
  check_previous_run(run.log_dir, clock.utc_now());
  run.exit_tracker = start_exit_tracker(run.log_dir, clock.utc_now());
  log::init_from_env(run.log_dir);
  // Installed after the tracker exists, because the hook records faults through it.
  install_panic_hook(run.log_dir, run.exit_tracker, clock);
  log::info(log::kApp, startup_line(run.log_dir, run.start_minimized, version));
  return run;
}

std::string startup_line(const fs::path& log_dir, bool start_minimized, std::string_view version) {
  return "Dayweaver 启动，日志目录: " + log_dir.string() + " start_minimized=" + (start_minimized ? "true" : "false") +
         " build_marker=chromium-ax-skip-v1 build_ts=" + std::string(version);
}

Result<std::shared_ptr<AppState>> setup_app_state(const SetupOptions& options) {
  std::error_code ec;
  fs::create_directories(options.data_dir, ec);
  // create_directories also succeeds when the folder already exists, so only a real failure stops
  // setup.
  if (ec) return err("无法创建应用数据目录: " + ec.message());
  // The activity history and icons are the user's own: no one else may list them.
  fs::permissions(options.data_dir, fs::perms::owner_all, ec);
  // Failing to restrict the permissions only warns; setup continues.
  if (ec) log::warn(log::kApp, "无法限制应用数据目录的权限: " + ec.message());
  // An empty db_path selects dayweaver.db inside the data folder.
  auto db = create_database(options.db_path.empty() ? options.data_dir / "dayweaver.db" : options.db_path);
  if (!db.ok()) return err("无法初始化数据库: " + db.error());

  auto state = std::make_shared<AppState>();
  state->db = *db;
  state->tray = std::make_shared<TrayState>();
  state->platform = options.platform;
  state->data_dir = options.data_dir;
  state->exe_path = options.exe_path;
  state->clock = options.clock;

  // This desktop's state as the permissions tab shows it; asking changes nothing.
  const PermissionStatus permission = permission_status(options.platform.get());
  std::string line = std::string("权限状态: accessibility=") + (permission.accessibility ? "true" : "false");
  // The optional parts appear only when the platform reports them, for example "accessibility=true
  // address_reading=false reason=accessibility_off".
  if (permission.address_reading) line += std::string(" address_reading=") + (*permission.address_reading ? "true" : "false");
  if (permission.reason) line += " reason=" + *permission.reason;
  log::info(log::kApp, line);
  if (!permission.accessibility) log::warn(log::kApp, "辅助功能权限未授予，正在请求...");

  // A failure here only warns; the state is still returned.
  if (auto n = cancel_stale_focus_sessions(*state->db, state->clock.utc_now()); !n.ok())
    log::warn(log::kApp, "清理悬挂专注会话失败: " + n.error());
  if (auto n = mend_app_texts(*state->db); !n.ok())
    log::warn(log::kApp, "Failed to mend application names that are not UTF-8: " + n.error());
  else if (*n > 0)
    log::info(log::kApp, fmt::format("Mended the names of {} application(s) that were not UTF-8", *n));
  return state;
}

}  // namespace dw
