// Foreground window sampling on X11.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace dw::platform::desktop {

// The active window of the display's root (_NET_ACTIVE_WINDOW), or nothing.
std::optional<WindowSample> x11_foreground(Display* d);
// The executable of a process (/proc/PID/exe), empty when unreadable.
std::string exe_of_pid(std::uint32_t pid);

}  // namespace dw::platform::desktop
