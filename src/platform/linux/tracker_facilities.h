// The tracker's facilities on a Linux desktop: the foreground window from
// X11 (EWMH), idle time from XScreenSaver, the browser address bar through
// AT-SPI and application icons from .desktop entries and the GTK icon theme.
// Each fill function installs working functions even when the display or the
// accessibility bus is missing: they then report nothing.
#pragma once

#include "platform/platform.h"

namespace dw::platform::desktop {

// X11 active window, its title, pid (_NET_WM_PID, else X-Resource) and
// /proc/PID/exe; minimise through the window manager.
void fill_window_facility(WindowFacility& f);
// XScreenSaver idle time.
void fill_idle_facility(IdleFacility& f);
// The first editable text of the browser window (AT-SPI), and the session's
// accessibility flag.
void fill_address_facility(AddressFacility& f);
// The .desktop entry's icon rendered through the GTK icon theme.
void fill_icon_facility(IconFacility& f);

inline void fill_tracker_facilities(Platform& p) {
  fill_window_facility(p.window);
  fill_idle_facility(p.idle);
  fill_address_facility(p.address);
  fill_icon_facility(p.icons);
}

}  // namespace dw::platform::desktop
