#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/input_method.h"
#include "platform/linux/desktop.h"

namespace dw::platform::linux_backend {
namespace {

// An XIM server owns the selection "@server=NAME" of the name XMODIFIERS gives.
bool xim_server_answers(Display* display) {
  const char* modifiers = std::getenv("XMODIFIERS");
  const std::string name = xim_server_name(modifiers ? modifiers : "");
  if (name.empty()) return false;
  const Atom atom = XInternAtom(display, ("@server=" + name).c_str(), True);
  return atom != None && XGetSelectionOwner(display, atom) != None;
}

}  // namespace

bool use_simple_input_without_xim_server() {
  GdkDisplay* display = gdk_display_get_default();
  GtkSettings* settings = gtk_settings_get_default();
  if (!display || !settings) return false;
  InputMethodSituation s;
  if (const char* user = std::getenv("GTK_IM_MODULE")) s.user_module = user;
  gchar* desktop = nullptr;
  g_object_get(settings, "gtk-im-module", &desktop, nullptr);
  if (desktop) s.desktop_module = desktop;
  g_free(desktop);
  s.x11 = GDK_IS_X11_DISPLAY(display);
  if (const char* locale = std::setlocale(LC_CTYPE, nullptr)) s.ctype_locale = locale;
  if (s.x11 && s.user_module.empty() && s.desktop_module.empty())
    s.xim_server_answers = xim_server_answers(gdk_x11_display_get_xdisplay(display));
  if (!needs_simple_input(s)) return false;
  // The toolkit reads the setting when the first text input needs a context;
  // unlike the environment, it does not pass on to programs started from here.
  g_object_set(settings, "gtk-im-module", kSimpleInputModule, nullptr);
  return true;
}

}  // namespace dw::platform::linux_backend
