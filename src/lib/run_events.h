// What the run-event handler does besides window work: the lifecycle and
// window log lines and the end-of-run records. The shell calls these from its
// event loop (main thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/clock.h"

namespace dw {

struct ExitTracker;

void on_ready();
void on_resumed();
// Logs "应用生命周期: exit_requested code=Some(0)" (or None) and records the
// normal end ("exit_requested") when the run has none yet.
void on_exit_requested(ExitTracker* tracker, std::optional<std::int32_t> code, SysTime now);
// Logs "应用生命周期: exit" and records the normal end ("exit_event", code 0)
// when the run has none yet.
void on_exit(ExitTracker* tracker, SysTime now);

void on_window_resized(std::string_view label, std::uint32_t width, std::uint32_t height);
void on_window_moved(std::string_view label, std::int32_t x, std::int32_t y);
void on_window_close_requested(std::string_view label);
void on_window_hidden_to_tray(std::string_view label);
void on_window_destroyed(std::string_view label);
void on_window_focused(std::string_view label, bool focused);

}  // namespace dw
