#include "commands/command.h"

namespace dw {

void register_report_commands(CommandRegistry&) {}

}  // namespace dw
