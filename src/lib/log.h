// The application log: one leveled logger shared by every thread.
//
// Lines read "LEVEL [target] message" with no timestamp. Every line that
// passes the filter goes to the log file and is copied to standard error. The
// filter comes from the environment variable DAYWEAVER_LOG: a bare level
// ("off", "error", "warn", "info", "debug", "trace") or comma-separated
// directives "target=level" (a directive applies to its target and every
// target below it, "dayweaver_lib" covers "dayweaver_lib::tracker"); the
// longest matching target wins; anything unparsable falls back to "info".
//
// Before init() nothing is written anywhere, so libraries and tests that never
// start the logger stay quiet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace dw::log {

enum class Level : std::uint8_t { Off = 0, Error, Warn, Info, Debug, Trace };

// Log targets of the modules.
inline constexpr std::string_view kApp = "dayweaver_lib";
inline constexpr std::string_view kTracker = "dayweaver_lib::tracker";
inline constexpr std::string_view kCommands = "dayweaver_lib::commands";
inline constexpr std::string_view kDatabase = "dayweaver_lib::database";
inline constexpr std::string_view kUrlExtractor = "dayweaver_lib::url_extractor";
inline constexpr std::string_view kIconExtractor = "dayweaver_lib::icon_extractor";

inline constexpr const char* kFilterEnv = "DAYWEAVER_LOG";
inline constexpr std::uint64_t kRollSize = 10ull * 1024 * 1024;

// A parsed log filter: a default level and per-target levels.
struct Filter {
  Level fallback = Level::Info;
  std::vector<std::pair<std::string, Level>> directives;  // target prefix, level
  Level level_for(std::string_view target) const;
};
std::optional<Filter> parse_filter(std::string_view text);

// The log directory: "$HOME/Library/Logs/dayweaver" when HOME is set and is
// valid UTF-8 (an empty HOME gives the relative path), otherwise a directory of
// this user in the temporary folder.
std::filesystem::path log_dir_for(const char* home);
std::filesystem::path default_log_dir();

// The log directory of a run that keeps its data in `data_dir`: the home's
// (log_dir_for(home)) for the usual data folder `usual_data_dir`, or when
// either is unknown; the folder "logs" inside any other data folder. A copy
// started with another data folder (another XDG_DATA_HOME) runs beside the
// usual one, so it keeps its run records and log apart from that one's.
std::filesystem::path run_log_dir(const char* home, const std::filesystem::path& data_dir,
                                  const std::filesystem::path& usual_data_dir);

// Creates the log directory. The components we create are checked not to be
// symbolic links; the fallback under the temporary folder must belong to us
// and is made owner-only.
Status prepare_log_dir(const std::filesystem::path& dir);

struct Config {
  std::filesystem::path dir;  // empty: no file, standard error only
  Filter filter;
  bool to_stderr = true;
  std::uint64_t roll_size = kRollSize;
};

// Starts (or restarts) the logger. The previous run's file is kept as
// dayweaver.log.1; the file rolls over to dayweaver.log.1 at roll_size.
Status init(const Config& config);

// Start-up form: filter from DAYWEAVER_LOG (else "info"), file in dir. When
// the file cannot be opened, prints "日志初始化失败: " and the cause to standard
// error and logs to standard error only at "info".
void init_from_env(const std::filesystem::path& dir);

// Stops file and standard-error output (tests).
void shutdown();

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);

// For the fault path: gives up after a moment when the logger stays busy
// (the faulting thread itself may be inside it).
void write_or_skip(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view msg) { write(Level::Error, target, msg); }
inline void warn(std::string_view target, std::string_view msg) { write(Level::Warn, target, msg); }
inline void info(std::string_view target, std::string_view msg) { write(Level::Info, target, msg); }
inline void debug(std::string_view target, std::string_view msg) { write(Level::Debug, target, msg); }
inline void trace(std::string_view target, std::string_view msg) { write(Level::Trace, target, msg); }

std::string_view level_name(Level level);
// The formatted line without its line feed.
std::string format_line(Level level, std::string_view target, std::string_view message);

// Sees every line that passes the current filter (and, before init(), every
// line at `level` or above) while it lives. For tests; one at a time.
class Capture {
 public:
  explicit Capture(Level level = Level::Trace);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::vector<std::string> lines() const;
};

}  // namespace dw::log
