/*
 * Writes the shell's lifecycle and window events to the application log, and on the two exit
 * events also records the run's end through an ExitTracker. Resize and move are logged at debug
 * level, a destroyed window as a warning and the rest as info.
 */
#include "lib/run_events.h"

#include <fmt/format.h>

#include "lib/log.h"
#include "lib/run_records.h"

namespace dw {

void on_ready() { log::info(log::kApp, "应用生命周期: ready"); }
void on_resumed() { log::info(log::kApp, "应用生命周期: resumed"); }

void on_exit_requested(ExitTracker* tracker, std::optional<std::int32_t> code, SysTime now) {
  // The code prints as Some(n) or None, so code 3 logs "code=Some(3)".
  log::info(log::kApp, fmt::format("应用生命周期: exit_requested code={}",
                                   code ? fmt::format("Some({})", *code) : std::string("None")));
  // Without a tracker only the log line is written. With one, record_exit writes only the run's
  // first end, so exit_requested followed by exit keeps the requested code.
  if (tracker != nullptr) record_exit(*tracker, code, "exit_requested", now);
}

void on_exit(ExitTracker* tracker, SysTime now) {
  log::info(log::kApp, "应用生命周期: exit");
  if (tracker != nullptr) record_exit(*tracker, 0, "exit_event", now);
}

void on_window_resized(std::string_view label, std::uint32_t width, std::uint32_t height) {
  log::debug(log::kApp, fmt::format("窗口事件: resized label={} width={} height={}", label, width, height));
}
void on_window_moved(std::string_view label, std::int32_t x, std::int32_t y) {
  log::debug(log::kApp, fmt::format("窗口事件: moved label={} x={} y={}", label, x, y));
}
void on_window_close_requested(std::string_view label) {
  log::info(log::kApp, fmt::format("窗口事件: close_requested label={}", label));
}
void on_window_hidden_to_tray(std::string_view label) {
  log::info(log::kApp, fmt::format("窗口事件: hidden_to_tray label={}", label));
}
void on_window_destroyed(std::string_view label) {
  log::warn(log::kApp, fmt::format("窗口事件: destroyed label={}", label));
}
void on_window_focused(std::string_view label, bool focused) {
  log::info(log::kApp, fmt::format("窗口事件: focused label={} focused={}", label, focused ? "true" : "false"));
}

}  // namespace dw
