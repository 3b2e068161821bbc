#include "commands/command.h"

namespace dw {

void register_gamification_commands(CommandRegistry&) {}

}  // namespace dw
