#include "lib/panic.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/log.h"
#include "lib/run_records.h"

namespace dw {
namespace {

struct Hook {
  std::filesystem::path log_dir;
  std::shared_ptr<ExitTracker> tracker;
  Clock clock;
};

std::atomic<Hook*> g_hook{nullptr};
// Set while this thread runs the hook: a fault inside the hook must not run
// it again (it would wait forever for the locks it already holds).
thread_local bool t_in_hook = false;
// How many threads are inside the hook. Two threads can fault at once: the
// first to finish must not end the process while the other is still writing
// its record and its panic.log line.
std::atomic<int> g_in_hook{0};

// The tracker's mutex may be held by this very thread (a fault inside a record
// write) or by a thread that will never let go; give up after a while rather
// than hang a dying process.
bool lock_briefly(std::mutex& mu) {
  for (int i = 0; i < 50; ++i) {
    if (mu.try_lock()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

[[noreturn]] void die() {
  ::signal(SIGABRT, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGABRT);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  std::abort();
}

// Waits, for a while at most (a thread that faulted inside the hook never
// leaves it), until no other thread is inside the hook.
void wait_for_other_faults() {
  for (int i = 0; i < 1000 && g_in_hook.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

[[noreturn]] void fatal(const std::string& message) {
  if (!t_in_hook) {
    run_panic_hook(message);
    wait_for_other_faults();
  }
  die();
}

void on_terminate() {
  std::string text = "terminate called without an active exception";
  if (auto ex = std::current_exception()) {
    try {
      std::rethrow_exception(ex);
    } catch (const std::exception& e) {
      text = std::string("uncaught exception: ") + e.what();
    } catch (...) {
      text = "uncaught exception of an unknown type";
    }
  }
  fatal(panic_message("<unknown>", 0, 0, text));
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void on_signal(int sig) {
  // A second fault of the same kind takes the default action at once.
  ::signal(sig, SIG_DFL);
  fatal(panic_message("<unknown>", 0, 0, std::string("fatal signal ") + signal_name(sig)));
}

}  // namespace

std::string panic_message(std::string_view file, unsigned line, unsigned column, std::optional<std::string_view> text) {
  std::string m = "panicked at ";
  m += file;
  m += ':' + std::to_string(line) + ':' + std::to_string(column);
  if (text) {
    m += ":\n";
    m += *text;
  }
  return m;
}

void run_panic_hook(std::string_view message) {
  Hook* hook = g_hook.load();
  if (hook == nullptr || t_in_hook) return;
  t_in_hook = true;
  ++g_in_hook;
  log::write_or_skip(log::Level::Error, log::kApp, "[PANIC] " + std::string(message));
  SysTime now = hook->clock.utc_now();
  if (hook->tracker && lock_briefly(hook->tracker->mu)) {
    record_error_exit_locked(*hook->tracker, message, now);
    hook->tracker->mu.unlock();
  }
  append_panic_line(hook->log_dir, message, now);
  --g_in_hook;
  t_in_hook = false;
}

void install_panic_hook(std::filesystem::path log_dir, std::shared_ptr<ExitTracker> tracker, Clock clock) {
  Hook* fresh = new Hook{std::move(log_dir), std::move(tracker), std::move(clock)};
  // A replaced hook stays allocated (another thread may be inside it), kept
  // where it can still be found.
  static std::mutex retired_mu;
  static auto* retired = new std::vector<Hook*>();
  if (Hook* old = g_hook.exchange(fresh)) {
    std::lock_guard lock(retired_mu);
    retired->push_back(old);
  }
  std::set_terminate(on_terminate);

  // The handler needs a stack of its own to report a stack overflow.
  static std::once_flag alt_once;
  std::call_once(alt_once, [] {
    static char alt_stack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    ::sigaltstack(&ss, nullptr);
  });
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_ONSTACK;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(sig, &sa, nullptr);
}

void panic(std::string_view text, std::source_location where) {
  fatal(panic_message(where.file_name(), where.line(), where.column(), text));
}

}  // namespace dw
