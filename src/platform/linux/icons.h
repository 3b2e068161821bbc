// Application icons on a Linux desktop: the icon named by the application's
// .desktop entry (matched by executable, TryExec, file name or window class),
// else an icon named like the process, rendered by the GTK icon theme.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace dw::platform::desktop {

// Side of the rendered icon in pixels.
inline constexpr int kIconSize = 32;

// The Icon= value of the desktop entry that launches `exe_path` (or is named
// after the process), or nothing.
std::optional<std::string> desktop_icon_name(const std::string& exe_path, const std::string& process_name);

std::optional<Bitmap> linux_icon_for(const std::string& exe_path, const std::string& process_name);

}  // namespace dw::platform::desktop
