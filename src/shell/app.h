// Start-up and the run-event handler of the desktop application.
#pragma once

namespace dw {

// The whole process: run records, logger and panic hook, the configuration
// built on its own thread, the window, the setup step and the event loop.
// Returns the exit code the exit request carried (the caller ends the process
// with it).
int run(int argc, char** argv);

}  // namespace dw
