/*
 * Keeps a per-run exit record in the log directory: last-exit.json is replaced whole with the
 * latest state, and exit-history.jsonl gets the same record appended as one line. At start,
 * check_previous_run turns a leftover "running" record into an interrupted error_exit, and then
 * start_exit_tracker writes this run's "running" record. The order matters, because the other way
 * round the check would find the new record. The tracker's recorded flag, guarded by its mutex,
 * lets only the first normal or error end be written, and panic.log collects timestamped panic
 * lines.
 */
#include "lib/run_records.h"

#include "core/time.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

namespace dw {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLastExit = "last-exit.json";
constexpr const char* kHistory = "exit-history.jsonl";
constexpr const char* kPanicLog = "panic.log";

bool write_all(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t n = data.size();
  while (n > 0) {
    // Short writes resume where they stopped and EINTR is retried; any other error abandons the
    // rest.
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

void append_file(const fs::path& path, std::string_view data) {
  // O_NOFOLLOW refuses a symbolic link at the path itself, and new files are owner-only (0600). A
  // failed open drops the data silently.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  write_all(fd, data);
  ::close(fd);
}

// A reader of last-exit.json sees either the old record or the new one, never
// a half-written file: the text goes to a temporary file that replaces it.
void replace_file(const fs::path& dir, const char* name, std::string_view data) {
  // The pid in the name keeps two processes from sharing a temporary file. A leftover from an
  // earlier run with the same pid is unlinked so that O_EXCL can create it afresh.
  fs::path tmp = dir / (std::string(name) + "." + std::to_string(::getpid()) + ".tmp");
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool ok = write_all(fd, data);
  // The data is synced before the rename so the replacing file is complete. On any failure the
  // temporary file is removed and the old record stays.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), (dir / name).c_str()) != 0) ::unlink(tmp.c_str());
}

std::uint32_t current_pid() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace

std::string stored_timestamp(SysTime t) { return timestamp_stored_text(t); }

Json exit_status_json(const ExitStatus& s) {
  Json j = Json::object();
  j["status"] = s.status;
  j["pid"] = s.pid;
  j["updated_at"] = s.updated_at;
  j["started_at"] = s.started_at ? Json(*s.started_at) : Json(nullptr);
  j["exit_code"] = s.exit_code ? Json(*s.exit_code) : Json(nullptr);
  j["error_code"] = s.error_code ? Json(*s.error_code) : Json(nullptr);
  j["detail"] = s.detail ? Json(*s.detail) : Json(nullptr);
  return j;
}

Result<ExitStatus> read_exit_status(const Json& v) {
  if (!v.is_object()) return err("not an object");
  ExitStatus s;
  bool has_status = false, has_pid = false, has_updated = false;
  // Holds views into v's keys, valid while v lives; a repeated key is refused.
  std::vector<std::string_view> seen;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& key = it.key();
    const Json& val = it.value();
    for (auto k : seen) {
      if (k == key) return err("duplicate field `" + key + "`");
    }
    seen.push_back(key);
    auto opt_text = [&](std::optional<std::string>& out) -> Status {
      if (val.is_null()) return {};
      if (!val.is_string()) return err("invalid type for `" + key + "`");
      out = val.get<std::string>();
      return {};
    };
    if (key == "status") {
      if (!val.is_string()) return err("invalid type for `status`");
      s.status = val.get<std::string>();
      has_status = true;
    } else if (key == "pid") {
      // pid must be an integer in 0..4294967295, whether stored as unsigned or signed, so -1 and
      // 4294967296 are refused.
      if (!val.is_number_integer() || (val.is_number_unsigned() ? val.get<std::uint64_t>() > 0xFFFFFFFFull
                                                                 : val.get<std::int64_t>() < 0 ||
                                                                       val.get<std::int64_t>() > 0xFFFFFFFFll))
        return err("invalid value for `pid`");
      s.pid = static_cast<std::uint32_t>(val.get<std::uint64_t>());
      has_pid = true;
    } else if (key == "updated_at") {
      if (!val.is_string()) return err("invalid type for `updated_at`");
      s.updated_at = val.get<std::string>();
      has_updated = true;
    } else if (key == "started_at") {
      DW_TRY(opt_text(s.started_at));
    } else if (key == "error_code") {
      DW_TRY(opt_text(s.error_code));
    } else if (key == "detail") {
      DW_TRY(opt_text(s.detail));
    } else if (key == "exit_code") {
      // A null exit_code leaves it unset, and continue moves on to the next key.
      if (val.is_null()) continue;
      if (!val.is_number_integer()) return err("invalid type for `exit_code`");
      // The value must fit int32: -1 is accepted and 2147483648 refused. Keys not handled in this
      // chain are ignored.
      bool fits = val.is_number_unsigned()
                      ? val.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                      : (val.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                         val.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
      if (!fits) return err("invalid value for `exit_code`");
      s.exit_code = static_cast<std::int32_t>(val.get<std::int64_t>());
    }
  }
  // Only status, pid and updated_at are required; the other fields may be absent or null.
  if (!has_status) return err("missing field `status`");
  if (!has_pid) return err("missing field `pid`");
  if (!has_updated) return err("missing field `updated_at`");
  return s;
}

void write_exit_status(const fs::path& log_dir, const ExitStatus& s) {
  std::error_code ec;
  // Directory creation errors are ignored; the writes below then fail on their own and write
  // nothing.
  fs::create_directories(log_dir, ec);
  Json j = exit_status_json(s);
  replace_file(log_dir, kLastExit, to_pretty(j) + "\n");
  append_file(log_dir / kHistory, to_compact(j) + "\n");
}

std::shared_ptr<ExitTracker> start_exit_tracker(const fs::path& log_dir, SysTime now) {
  auto t = std::make_shared<ExitTracker>();
  t->log_dir = log_dir;
  t->started_at = stored_timestamp(now);
  t->pid = current_pid();
  std::lock_guard lock(t->mu);
  write_exit_status(log_dir, ExitStatus{"running", t->pid, stored_timestamp(now), t->started_at, std::nullopt,
                                        std::nullopt, std::string("application_started")});
  return t;
}

// The caller must hold t.mu. Once any end has been recorded, later calls write nothing.
void record_exit_locked(ExitTracker& t, std::optional<std::int32_t> exit_code, std::string_view detail, SysTime now) {
  if (t.recorded) return;
  t.recorded = true;
  write_exit_status(t.log_dir, ExitStatus{"normal_exit", t.pid, stored_timestamp(now), t.started_at, exit_code,
                                          std::nullopt, std::string(detail)});
}

void record_exit(ExitTracker& t, std::optional<std::int32_t> exit_code, std::string_view detail, SysTime now) {
  std::lock_guard lock(t.mu);
  record_exit_locked(t, exit_code, detail, now);
}

// Follows the same single-write rule as record_exit_locked and returns whether this call wrote the
// error record, using kPanicExitCode and kFatalCode.
bool record_error_exit_locked(ExitTracker& t, std::string_view message, SysTime now) {
  if (t.recorded) return false;
  t.recorded = true;
  write_exit_status(t.log_dir, ExitStatus{"error_exit", t.pid, stored_timestamp(now), t.started_at, kPanicExitCode,
                                          std::string(kFatalCode), std::string(message)});
  return true;
}

bool check_previous_run(const fs::path& log_dir, SysTime now) {
  std::ifstream in(log_dir / kLastExit, std::ios::binary);
  // A missing, unparsable or invalid file, or one whose run already ended, returns false and is
  // left untouched.
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  auto parsed = parse_json(ss.str());
  if (!parsed.ok()) return false;
  auto prev = read_exit_status(*parsed);
  if (!prev.ok() || prev->status != "running") return false;
  // The earlier run's pid and start time are kept; only updated_at takes the current time.
  write_exit_status(log_dir, ExitStatus{"error_exit", prev->pid, stored_timestamp(now), prev->started_at,
                                        std::nullopt, std::string(kInterruptedCode), std::string(kInterruptedDetail)});
  return true;
}

void append_panic_line(const fs::path& log_dir, std::string_view message, SysTime now) {
  std::time_t tt = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  ::gmtime_r(&tt, &tm);
  char buf[64];
  // The prefix is UTC in the form "[YYYY-MM-DDTHH:MM:SSZ] PANIC: ", and the message follows it.
  std::strftime(buf, sizeof buf, "[%Y-%m-%dT%H:%M:%SZ] PANIC: ", &tm);
  std::string line = buf;
  line += message;
  line += '\n';
  append_file(log_dir / kPanicLog, line);
}

}  // namespace dw
