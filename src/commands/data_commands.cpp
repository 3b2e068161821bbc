#include "commands/command.h"

namespace dw {

void register_data_commands(CommandRegistry&) {}

}  // namespace dw
