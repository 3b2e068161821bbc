// One Xlib connection of the tracker's own, separate from the toolkit's, used
// under a mutex by whichever thread samples. X errors on it (a window that
// vanished between two requests) are counted and ignored; errors of other
// connections go to the handler that was installed before.
#pragma once

#include <X11/Xlib.h>

#include <mutex>

namespace dw::platform::desktop {

struct X11Connection {
  std::mutex mutex;
  Display* display = nullptr;  // nullptr when no display could be opened
  bool tried = false;
};

// The shared connection, opened on first use (with the mutex held by caller).
X11Connection& tracker_x11();
// Opens the display when not tried yet; caller holds the mutex.
Display* x11_display_locked(X11Connection& c);

}  // namespace dw::platform::desktop
