#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include "platform/linux/desktop.h"

namespace dw::platform::linux_backend {
namespace {

void (*g_on_display_lost)() = nullptr;

// Xlib calls this once the connection is gone; returning would end the process.
int on_io_error(Display*) {
  if (g_on_display_lost) g_on_display_lost();
  _exit(0);
}

}  // namespace

bool on_display_lost(void (*fn)()) {
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return false;
  g_on_display_lost = fn;
  XSetIOErrorHandler(on_io_error);
  return true;
}

}  // namespace dw::platform::linux_backend
