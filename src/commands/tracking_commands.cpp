#include "commands/command.h"

namespace dw {

void register_tracking_commands(CommandRegistry&) {}

}  // namespace dw
