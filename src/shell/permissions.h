// The command permissions of the main window. The application's own commands
// are admitted from the application's pages without a list; the commands of
// the shell's modules ("plugin:<module>|<command>") only when granted here.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace dw::shell {

inline constexpr std::string_view kModulePrefix = "plugin:";

struct Grant {
  std::string_view key;            // "plugin:<module>|<command>"
  std::string_view window;         // the window-name pattern it applies to
  std::optional<int> scope;        // command scope id (URL opening only)
};

// Every granted module command, sorted by key.
const std::vector<Grant>& granted_commands();

// Admits or refuses one invoke. `local_origin` is true only for pages served
// by the application's own scheme; any other page is granted nothing.
// Refusal: "Command <cmd> not allowed by ACL".
Status check_invoke(std::string_view cmd, std::string_view window_label, bool local_origin);

}  // namespace dw::shell
