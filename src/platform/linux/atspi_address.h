// The browser address bar through the accessibility bus (AT-SPI): the first
// editable text field of the browser's window, read on a thread of its own
// with a short deadline for the caller. Browsers expose their tree only when
// the session's accessibility flag was on before they started.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace dw::platform::desktop {

// The text of the address bar of `window`'s process, or nothing. Waits at
// most 100 ms; without a fresh answer, the last one read for the same window
// and title.
std::optional<std::string> atspi_read_address(const WindowSample& window);

}  // namespace dw::platform::desktop
