// Which program shows a page of the desktop's settings. Only programs are
// started, never an address: a "settings:" address that no program claims
// would be handed to the web browser.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace dw::platform {

// The command line for `page`: the running desktop's own program first
// (`current_desktop` is XDG_CURRENT_DESKTOP, names separated by colons), then
// any other desktop's that `installed` finds; nothing when none is installed.
std::optional<std::vector<std::string>> settings_program(SettingsPage page, std::string_view current_desktop,
                                                         const std::function<bool(const std::string&)>& installed);

}  // namespace dw::platform
