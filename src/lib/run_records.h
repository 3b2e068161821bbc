// How each run ended: the ExitTracker of the run and the ExitStatus records
// written to the log directory.
//
//   last-exit.json      the newest record, pretty JSON, replaced atomically
//   exit-history.jsonl  every record, one compact line each
//   panic.log           one "[time] PANIC: message" line per fault
//
// Every write is best effort: a failing file system never stops the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/json.h"
#include "core/result.h"

namespace dw {

inline constexpr std::string_view kInterruptedCode = "PREVIOUS_RUN_INTERRUPTED";
inline constexpr std::string_view kInterruptedDetail =
    "Previous run did not record a graceful shutdown. The process may have crashed or been terminated externally.";
inline constexpr std::string_view kFatalCode = "FATAL_PANIC";
inline constexpr std::int32_t kPanicExitCode = 101;

struct ExitStatus {
  std::string status;  // "running", "normal_exit" or "error_exit"
  std::uint32_t pid = 0;
  std::string updated_at;
  std::optional<std::string> started_at;
  std::optional<std::int32_t> exit_code;
  std::optional<std::string> error_code;
  std::optional<std::string> detail;
};

Json exit_status_json(const ExitStatus& s);
// Reads a record: status, pid and updated_at are required; other keys ignored.
Result<ExitStatus> read_exit_status(const Json& v);

// Writes the record to both files (creating the directory when missing).
void write_exit_status(const std::filesystem::path& log_dir, const ExitStatus& s);

// The run's record keeper. Lock `mu` around record_exit_locked.
struct ExitTracker {
  std::filesystem::path log_dir;
  std::string started_at;
  std::uint32_t pid = 0;
  bool recorded = false;
  std::mutex mu;
};

// Creates the tracker of this run and writes its "running" record.
std::shared_ptr<ExitTracker> start_exit_tracker(const std::filesystem::path& log_dir, SysTime now);

// Records the normal end once per run ("normal_exit"); later calls do nothing.
void record_exit_locked(ExitTracker& t, std::optional<std::int32_t> exit_code, std::string_view detail, SysTime now);
void record_exit(ExitTracker& t, std::optional<std::int32_t> exit_code, std::string_view detail, SysTime now);
// Records a fault once per run ("error_exit", code 101); false when the run's
// end was already recorded.
bool record_error_exit_locked(ExitTracker& t, std::string_view message, SysTime now);

// When the previous run's last-exit.json still says "running", writes the
// interrupted-run record for it. Returns whether it did.
bool check_previous_run(const std::filesystem::path& log_dir, SysTime now);

// Appends "[%Y-%m-%dT%H:%M:%SZ] PANIC: message" to panic.log with one write.
void append_panic_line(const std::filesystem::path& log_dir, std::string_view message, SysTime now);

// RFC 3339 text of an instant in the stored form (+00:00, fraction only when nonzero).
std::string stored_timestamp(SysTime t);

}  // namespace dw
