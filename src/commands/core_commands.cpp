#include "commands/command.h"

namespace dw {

void register_core_commands(CommandRegistry&) {}

}  // namespace dw
