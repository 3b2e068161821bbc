// The non-GUI steps of process start-up, for the shell's run() and setup step.
//
//   auto run = dw::begin_run(argc, argv);         // log dir, run records, logger, panic hook
//   ... build the window ...
//   auto state = dw::setup_app_state(options);    // data dir, database, AppState, clean-up
//   if (!state) dw::panic(state.error());
//   ... tray, dispatcher, tray_refresh_loop, shortcut ...
//   dw::log::info(dw::log::kApp, "Dayweaver 启动成功");
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "commands/command.h"
#include "core/clock.h"
#include "core/result.h"

namespace dw {

struct ExitTracker;

struct RunStart {
  std::filesystem::path log_dir;
  std::shared_ptr<ExitTracker> exit_tracker;
  bool start_minimized = false;
};

// True when one argument (the program path included) is exactly "--minimized".
bool has_minimized_flag(int argc, const char* const* argv);

// Where a run keeps its data: its data folder and the one used when no
// XDG_DATA_HOME moves it. Both empty: the home's log directory.
struct RunPlace {
  std::filesystem::path data_dir;
  std::filesystem::path usual_data_dir;
};

// Fixes and creates the log directory (log::run_log_dir of the run's data
// folder), records an interrupted previous run, writes this run's "running"
// record, starts the logger from DAYWEAVER_LOG, installs the panic hook and
// logs the start-up line (naming `version`, the running program's). Called
// only by the copy that holds its data folder's lock, so the records and log
// it judges and starts afresh are of no copy that still runs.
RunStart begin_run(int argc, const char* const* argv, std::string_view version, const RunPlace& place = {},
                   Clock clock = real_clock());

// "Dayweaver 启动，日志目录: … start_minimized=… build_marker=… build_ts=<version>".
std::string startup_line(const std::filesystem::path& log_dir, bool start_minimized, std::string_view version);

struct SetupOptions {
  std::filesystem::path data_dir;  // the per-user application data directory
  std::filesystem::path db_path;   // empty: data_dir / "dayweaver.db"
  std::shared_ptr<platform::Platform> platform;
  std::string exe_path;
  Clock clock = real_clock();
};

// Creates the data directory, opens dayweaver.db with its schema and seeds,
// builds the AppState (tray texts at their defaults; the tracker handle is left
// for the tracker to fill), logs the permission state, cancels stale focus
// sessions and mends application texts an earlier version stored as bytes
// that are not UTF-8. Errors: "无法创建应用数据目录: …", "无法初始化数据库: …".
Result<std::shared_ptr<AppState>> setup_app_state(const SetupOptions& options);

}  // namespace dw
