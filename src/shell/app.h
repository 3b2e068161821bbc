// Start-up and the run-event handler of the desktop application.
#pragma once

#include <optional>
#include <string>

#include "core/result.h"

namespace dw {

// The whole process: run records, logger, panic hook, the configuration built
// on its own thread, the window, setup_app and the event loop. Returns the
// exit code the exit request carried (the caller ends the process with it).
int run(int argc, char** argv);

// Whether the process arguments ask for a start hidden in the tray.
bool has_minimized_flag(int argc, char** argv);

}  // namespace dw
