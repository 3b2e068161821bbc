// Tracker log lines: formatted only when the level is enabled, so a quiet
// tick pays nothing for its trace lines.
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>

#include "lib/log.h"

namespace dw::tracker_log {

template <class... A>
void line(log::Level level, fmt::format_string<A...> f, A&&... args) {
  if (!log::enabled(level, log::kTracker)) return;
  log::write(level, log::kTracker, fmt::format(f, std::forward<A>(args)...));
}

inline std::string opt(const std::optional<std::string>& v) { return v ? fmt::format("Some(\"{}\")", *v) : "None"; }

}  // namespace dw::tracker_log
