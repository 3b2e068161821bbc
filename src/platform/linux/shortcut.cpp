/*
 * Registers Shift+Super+F as a desktop-wide key on the X root window and calls a callback once per
 * press. The key is grabbed on the toolkit's X connection once for each Caps Lock / Num Lock
 * combination. If another client already holds the grab (BadAccess), the grabs are undone and
 * registration fails. On success a single Grab is stored and a root-window filter consumes the
 * key's events.
 */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/linux/desktop.h"

namespace dw::platform::linux_backend {
namespace {

struct Grab {
  Display* display = nullptr;
  KeyCode key = 0;
  unsigned modifiers = 0;
  bool held = false;
  std::function<void()> on_press;
};
Grab* g_grab = nullptr;

bool g_grab_failed = false;
// Only BadAccess marks failure. Returning 0 lets Xlib carry on.
int on_grab_error(Display*, XErrorEvent* e) {
  if (e->error_code == BadAccess) g_grab_failed = true;
  return 0;
}

// Lock keys must not matter: the grab is repeated with each combination.
constexpr unsigned kIgnored[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer) {
  auto* ev = static_cast<XEvent*>(xevent);
  if (!g_grab || (ev->type != KeyPress && ev->type != KeyRelease)) return GDK_FILTER_CONTINUE;
  if (ev->xkey.keycode != g_grab->key) return GDK_FILTER_CONTINUE;
  // Masks out the lock modifiers so the remaining state must equal the grabbed modifiers exactly.
  unsigned state = ev->xkey.state & ~(LockMask | Mod2Mask);
  if (ev->type == KeyPress) {
    if (state != g_grab->modifiers) return GDK_FILTER_CONTINUE;
    // With detectable auto-repeat a held key sends presses without releases.
    if (!g_grab->held) {
      g_grab->held = true;
      if (g_grab->on_press) g_grab->on_press();
    }
  } else {
    g_grab->held = false;
  }
  return GDK_FILTER_REMOVE;
}

}  // namespace

bool register_focus_shortcut(std::function<void()> on_press) {
  GdkDisplay* gd = gdk_display_get_default();
  // Only one shortcut can exist, so a second registration returns false.
  if (!gd || !GDK_IS_X11_DISPLAY(gd) || g_grab) return false;
  Display* d = GDK_DISPLAY_XDISPLAY(gd);
  KeyCode key = XKeysymToKeycode(d, XK_f);
  if (!key) return false;
  const unsigned modifiers = ShiftMask | Mod4Mask;  // Super
  Window root = DefaultRootWindow(d);

  // The first sync keeps earlier errors away from the temporary handler. The second makes the grab
  // errors arrive before the previous handler is restored.
  XSync(d, False);
  g_grab_failed = false;
  auto previous = XSetErrorHandler(on_grab_error);
  for (unsigned extra : kIgnored) XGrabKey(d, key, modifiers | extra, root, False, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  XSetErrorHandler(previous);
  if (g_grab_failed) {
    for (unsigned extra : kIgnored) XUngrabKey(d, key, modifiers | extra, root);
    XSync(d, False);
    return false;
  }
  Bool supported = False;
  // Detectable auto-repeat makes a held key send no releases between presses, which the held flag
  // relies on.
  XkbSetDetectableAutoRepeat(d, True, &supported);
  g_grab = new Grab{d, key, modifiers, false, std::move(on_press)};
  gdk_window_add_filter(gdk_get_default_root_window(), on_root_event, nullptr);
  return true;
}

}  // namespace dw::platform::linux_backend
