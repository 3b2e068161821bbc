#include "commands/command.h"

namespace dw {

void register_credential_commands(CommandRegistry&) {}

}  // namespace dw
