/*
 * Implements the process-wide logger behind one leaked mutex-guarded State. init() opens the file,
 * and every write takes the mutex, filters by target, appends to the file (rolling it over at the
 * size limit) and copies the line to standard error. Before init(), or after a failed init or
 * shutdown(), lines reach only an active Capture. The directory helpers pick and create the log
 * folder; prepare_log_dir is meant to run before init, whose own check rejects a missing or linked
 * directory.
 */
#include "lib/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/utf8.h"

namespace dw::log {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileName = "dayweaver.log";
constexpr std::string_view kOldFileName = "dayweaver.log.1";

// All logger state. Each field is read and written only with mu held; size counts bytes written to
// the current file since it was opened.
struct State {
  std::mutex mu;
  bool active = false;
  Filter filter;
  int fd = -1;
  fs::path dir;
  std::uint64_t size = 0;
  std::uint64_t roll_size = kRollSize;
  bool to_stderr = true;
  bool color = false;
  // Test capture.
  bool capturing = false;
  Level capture_level = Level::Trace;
  std::vector<std::string> captured;
};

State& state() {
  // Heap-allocated and leaked so no static destructor runs while late threads still call write().
  static State* s = new State();  // never destroyed: threads may log during exit
  return *s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<Level> parse_level(std::string_view s) {
  std::string l = lower(s);
  if (l == "off") return Level::Off;
  if (l == "error") return Level::Error;
  if (l == "warn") return Level::Warn;
  if (l == "info") return Level::Info;
  if (l == "debug") return Level::Debug;
  if (l == "trace") return Level::Trace;
  return std::nullopt;
}

// Targets may use letters, digits, '_', ':' and '-' only; an empty target (as in "=info") is
// refused.
bool valid_target(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-')) return false;
  }
  return true;
}

const char* color_of(Level level) {
  switch (level) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[35m";
    default: return "";
  }
}

// Loops because write() may accept fewer bytes than asked; a write interrupted by a signal is
// retried, and any other error drops the rest.
bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Truncates any leftover file, refuses to open through a symbolic link in the final component, and
// creates the file owner-only.
int open_log_file(const fs::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Moves the current file aside as the one old file kept. rename() acts on the
// name itself, so a planted link is moved rather than followed.
void move_to_old(const fs::path& dir) {
  ::rename((dir / kFileName).c_str(), (dir / kOldFileName).c_str());
}

// Caller holds the state mutex.
void roll_over(State& s) {
  if (s.fd >= 0) ::close(s.fd);
  move_to_old(s.dir);
  // If reopening fails, fd stays -1 and write_locked stops writing to a file until the next
  // init().
  s.fd = open_log_file(s.dir / kFileName);
  s.size = 0;
}

}  // namespace

// A directive matches its exact target or any target continuing with "::" after it.
// "dayweaver_lib::tracker" therefore covers "dayweaver_lib::tracker::x" but not
// "dayweaver_lib::trackers", where the character after the prefix is 's'.
Level Filter::level_for(std::string_view target) const {
  std::size_t best = 0;
  bool found = false;
  Level level = fallback;
  for (const auto& [prefix, lv] : directives) {
    bool match = target == prefix ||
                 (target.size() > prefix.size() && target.substr(0, prefix.size()) == prefix &&
                  target.substr(prefix.size(), 2) == "::");
    // The longest matching prefix wins, and with ">=" a later directive of equal length replaces
    // an earlier one. So "a=warn,a=debug" gives Debug for "a".
    if (match && (!found || prefix.size() >= best)) {
      best = prefix.size();
      level = lv;
      found = true;
    }
  }
  return level;
}

// Splits on commas and trims spaces and tabs. A bare level sets the fallback, with the last bare
// level winning, and "target=level" adds a directive. Any bad part refuses the whole text.
std::optional<Filter> parse_filter(std::string_view text) {
  Filter f;
  bool any = false;
  while (true) {
    std::size_t comma = text.find(',');
    std::string_view part = trim_ascii(text.substr(0, comma));
    // Empty parts are skipped, so "info,,debug" parses; text made only of commas or blanks ends
    // with any false and is refused.
    if (!part.empty()) {
      any = true;
      std::size_t eq = part.find('=');
      if (eq == std::string_view::npos) {
        auto lv = parse_level(part);
        if (!lv) return std::nullopt;
        f.fallback = *lv;
      } else {
        std::string_view target = trim_ascii(part.substr(0, eq));
        auto lv = parse_level(trim_ascii(part.substr(eq + 1)));
        if (!lv || !valid_target(target)) return std::nullopt;
        f.directives.emplace_back(std::string(target), *lv);
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (!any) return std::nullopt;
  return f;
}

fs::path log_dir_for(const char* home) {
  if (home != nullptr && is_valid_utf8(home)) return fs::path(home) / "Library" / "Logs" / "dayweaver";
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  // Used when HOME is unset or not UTF-8; an empty HOME still counts as set and yields the
  // relative "Library/Logs/dayweaver".
  if (ec || tmp.empty()) tmp = "/tmp";
  return tmp / ("dayweaver-logs-" + std::to_string(::getuid()));
}

fs::path default_log_dir() { return log_dir_for(std::getenv("HOME")); }

fs::path run_log_dir(const char* home, const fs::path& data_dir, const fs::path& usual_data_dir) {
  if (data_dir.empty() || usual_data_dir.empty()) return log_dir_for(home);
  std::error_code ec;
  // equivalent() resolves links and "..", but it sets ec and yields false when either path is
  // missing. The lexical fallback appends an empty component so "x" and "x/" both normalise to
  // "x/" and compare equal.
  const bool usual = fs::equivalent(data_dir, usual_data_dir, ec) ||
                     (data_dir / "").lexically_normal() == (usual_data_dir / "").lexically_normal();
  return usual ? log_dir_for(home) : data_dir / "logs";
}

Status prepare_log_dir(const fs::path& dir) {
  if (dir.empty()) return err("empty log directory");
  const fs::path fallback = log_dir_for(nullptr);
  const bool is_fallback = dir == fallback;
  fs::path cur;
  // Walks the path one component at a time from its root; existing intermediate components are
  // accepted even when they are links, and only created ones and the leaf are checked.
  for (const auto& part : dir) {
    cur /= part;
    struct stat st {};
    bool created = false;
    if (::lstat(cur.c_str(), &st) != 0) {
      if (errno != ENOENT) return err(std::string(std::strerror(errno)) + ": " + cur.string());
      // Owner-only for what we make in a shared place; the user's umask elsewhere.
      if (::mkdir(cur.c_str(), is_fallback ? 0700 : 0755) != 0 && errno != EEXIST)
        return err(std::string(std::strerror(errno)) + ": " + cur.string());
      // EEXIST is tolerated in case another process created the component between the lstat and
      // the mkdir, so the lstat below sees whatever now exists.
      created = true;
      if (::lstat(cur.c_str(), &st) != 0) return err(std::string(std::strerror(errno)) + ": " + cur.string());
    }
    const bool leaf = cur == dir;
    // lstat does not follow links, so a leaf that is a symbolic link fails S_ISDIR here even when
    // it points at a directory.
    if ((created || leaf) && !S_ISDIR(st.st_mode)) return err("not a directory (or a symbolic link): " + cur.string());
    if (leaf && is_fallback) {
      if (st.st_uid != ::getuid()) return err("log directory belongs to another user: " + cur.string());
      // Group or other permission bits on the fallback leaf are cleared; a leaf already at 0700
      // (or stricter) is left untouched.
      if ((st.st_mode & 077) != 0 && ::chmod(cur.c_str(), 0700) != 0)
        return err(std::string(std::strerror(errno)) + ": " + cur.string());
    }
  }
  return {};
}

Status init(const Config& config) {
  State& s = state();
  std::lock_guard lock(s.mu);
  if (s.fd >= 0) {
    ::close(s.fd);
    s.fd = -1;
  }
  // Cleared first so that any failure below leaves the logger inactive: nothing goes to the file
  // or standard error, only to a Capture.
  s.active = false;
  if (!config.dir.empty()) {
    struct stat st {};
    if (::lstat(config.dir.c_str(), &st) != 0) return err(std::string(std::strerror(errno)) + ": " + config.dir.string());
    // Checked with lstat so a directory replaced by a link is refused before anything is renamed
    // or created in it.
    if (!S_ISDIR(st.st_mode)) return err("not a directory (or a symbolic link): " + config.dir.string());
    move_to_old(config.dir);
    int fd = open_log_file(config.dir / kFileName);
    if (fd < 0) return err(std::string(std::strerror(errno)) + ": " + (config.dir / kFileName).string());
    s.fd = fd;
  }
  s.dir = config.dir;
  s.size = 0;
  s.roll_size = config.roll_size;
  s.filter = config.filter;
  s.to_stderr = config.to_stderr;
  // Colour is used only when standard error is a terminal, so redirected output carries no escape
  // sequences.
  s.color = config.to_stderr && ::isatty(2);
  s.active = true;
  return {};
}

void init_from_env(const fs::path& dir) {
  Filter filter;
  if (const char* text = std::getenv(kFilterEnv); text != nullptr && is_valid_utf8(text)) {
    // An unset, non-UTF-8 or unparsable value keeps the default Filter, whose fallback is Info.
    if (auto f = parse_filter(text)) filter = *f;
  }
  Config config{dir, filter};
  if (auto st = init(config); !st.ok()) {
    std::string line = "日志初始化失败: " + st.error() + "\n";
    // Written straight to descriptor 2, because init() has just left the logger inactive; the
    // retry with an empty directory skips the file branch and so cannot fail, leaving
    // standard-error-only output at Info.
    write_all(2, line.data(), line.size());
    (void)init(Config{fs::path(), Filter{}});
  }
}

void shutdown() {
  State& s = state();
  std::lock_guard lock(s.mu);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.active = false;
}

bool enabled(Level level, std::string_view target) {
  if (level == Level::Off) return false;
  State& s = state();
  std::lock_guard lock(s.mu);
  // Level ordering puts Off lowest, so a level passes when it is at least as severe as the
  // target's; with an Off filter nothing passes.
  if (s.active) return level <= s.filter.level_for(target);
  return s.capturing && level <= s.capture_level;
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    default: return "OFF";
  }
}

std::string format_line(Level level, std::string_view target, std::string_view message) {
  std::string line;
  // The extra 10 bytes roughly cover the level name, brackets and spaces around the target.
  line.reserve(message.size() + target.size() + 10);
  line += level_name(level);
  line += " [";
  line += target.empty() ? std::string_view("<unnamed>") : target;
  line += "] ";
  line += message;
  return line;
}

namespace {

void write_locked(State& s, Level level, std::string_view target, std::string_view message) {
  bool pass = s.active ? level <= s.filter.level_for(target) : (s.capturing && level <= s.capture_level);
  if (!pass) return;
  std::string line = format_line(level, target, message);
  // Captured lines have no line feed, and capture also sees lines while the logger is inactive.
  if (s.capturing) s.captured.push_back(line);
  if (!s.active) return;
  line += '\n';
  if (s.fd >= 0) {
    // The size > 0 test lets a line longer than roll_size go into an empty file instead of rolling
    // over on every write. With roll_size 100 and lines longer than 50 bytes, each write after the
    // first rolls, leaving only the last two lines.
    if (s.size > 0 && s.size + line.size() > s.roll_size) roll_over(s);
    if (s.fd >= 0 && write_all(s.fd, line.data(), line.size())) s.size += line.size();
  }
  if (s.to_stderr) {
    if (s.color) {
      // Only the level name is wrapped in an ANSI colour sequence and a reset; the rest of the
      // line, including its line feed, follows unchanged.
      std::string colored = std::string(color_of(level)) + std::string(level_name(level)) + "\x1b[0m" +
                            line.substr(level_name(level).size());
      write_all(2, colored.data(), colored.size());
    } else {
      write_all(2, line.data(), line.size());
    }
  }
}

}  // namespace

void write(Level level, std::string_view target, std::string_view message) {
  if (level == Level::Off) return;
  State& s = state();
  std::lock_guard lock(s.mu);
  write_locked(s, level, target, message);
}

void write_or_skip(Level level, std::string_view target, std::string_view message) {
  if (level == Level::Off) return;
  State& s = state();
  // Tries for about one second (100 tries, 10 ms apart) and then drops the line silently instead
  // of blocking on a held mutex.
  for (int i = 0; i < 100; ++i) {
    if (s.mu.try_lock()) {
      write_locked(s, level, target, message);
      s.mu.unlock();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Capture::Capture(Level level) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.capturing = true;
  s.capture_level = level;
  // A new Capture starts empty, discarding lines kept by any earlier one.
  s.captured.clear();
}

Capture::~Capture() {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.capturing = false;
  s.captured.clear();
}

std::vector<std::string> Capture::lines() const {
  State& s = state();
  std::lock_guard lock(s.mu);
  return s.captured;
}

}  // namespace dw::log
