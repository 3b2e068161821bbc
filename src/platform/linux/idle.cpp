/*
 * Reports the seconds since the last user input through the XScreenSaver extension, on the
 * tracker's shared X connection under its mutex. It returns 0 when the display, the extension or
 * the info structure is unavailable.
 */
#include "platform/linux/idle.h"

#include <X11/extensions/scrnsaver.h>

#include <mutex>

#include "platform/linux/tracker_facilities.h"
#include "platform/linux/x11_display.h"

namespace dw::platform::desktop {

std::uint64_t x11_idle_seconds() {
  X11Connection& c = tracker_x11();
  std::lock_guard lock(c.mutex);
  Display* d = x11_display_locked(c);
  if (!d) return 0;
  int ev = 0, er = 0;
  if (!XScreenSaverQueryExtension(d, &ev, &er)) return 0;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info) return 0;
  std::uint64_t secs = 0;
  // The idle value is in milliseconds and integer division truncates, so 1999 ms gives 1.
  if (XScreenSaverQueryInfo(d, DefaultRootWindow(d), info)) secs = info->idle / 1000;
  XFree(info);
  return secs;
}

void fill_idle_facility(IdleFacility& f) { f.idle_seconds = [] { return x11_idle_seconds(); }; }

}  // namespace dw::platform::desktop
