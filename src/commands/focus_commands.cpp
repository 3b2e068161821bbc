#include "commands/command.h"

namespace dw {

void register_focus_commands(CommandRegistry&) {}

}  // namespace dw
