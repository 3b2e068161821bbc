// Seconds since the last keyboard or mouse input (XScreenSaver).
#pragma once

#include <cstdint>

namespace dw::platform::desktop {

// 0 when the display or the extension is missing.
std::uint64_t x11_idle_seconds();

}  // namespace dw::platform::desktop
