// This process's memory as the kernel counts it, for benchmarks and tests
// that bound what a piece of work may take.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace dw::process_memory {

// Sets the resident high-water mark ("VmHWM") back to what is resident now,
// so that a later reading is the peak of what ran in between.
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A size line of /proc/self/status ("VmRSS", "VmHWM", ...) in MB; 0 when
// the line is missing.
inline double status_mb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
  }
  return 0;
}

inline double peak_mb() { return status_mb("VmHWM"); }

}  // namespace dw::process_memory
