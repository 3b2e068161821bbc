// The browser address bar through the accessibility bus (AT-SPI): the first
// editable text field of the browser's window. Browsers expose their tree only
// when accessibility was on before they started.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace dw::platform::desktop {

// The text of the address bar of `window`'s process, or nothing.
std::optional<std::string> atspi_read_address(const WindowSample& window);

}  // namespace dw::platform::desktop
