// An injectable clock: tests drive midnights, idle spans and guards without sleeping.
#pragma once

#include <chrono>
#include <functional>

namespace dw {

using SysTime = std::chrono::system_clock::time_point;
using MonoTime = std::chrono::steady_clock::time_point;

struct Clock {
  std::function<SysTime()> utc_now;
  std::function<MonoTime()> mono_now;
};

inline Clock real_clock() {
  return Clock{[] { return std::chrono::system_clock::now(); }, [] { return std::chrono::steady_clock::now(); }};
}

}  // namespace dw
