// The one fatal-fault path of the process.
//
// panic(), an exception that nobody catches, std::terminate and the fatal
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) all end here: the hook
// logs "[PANIC] message" at error level, records "error_exit" (code 101) once
// per run, appends a panic.log line, and the process ends abnormally. Threads
// that fault together each append their line before the process ends.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace dw {

struct ExitTracker;

// Installs the hook with its own copy of the log directory; replaces any
// earlier terminate handler. Call once at start-up.
void install_panic_hook(std::filesystem::path log_dir, std::shared_ptr<ExitTracker> tracker, Clock clock = real_clock());

[[noreturn]] void panic(std::string_view text, std::source_location where = std::source_location::current());

// "panicked at file:line:column", then ":\n" and the text when there is one.
std::string panic_message(std::string_view file, unsigned line, unsigned column, std::optional<std::string_view> text);

// The hook's work for one fault, without ending the process.
void run_panic_hook(std::string_view message);

}  // namespace dw
