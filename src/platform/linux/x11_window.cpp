#include "platform/linux/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/linux/tracker_facilities.h"
#include "platform/linux/x11_display.h"

namespace dw::platform::desktop {
namespace {

std::atomic<int> g_ignored_errors{0};
XErrorHandler g_previous_handler = nullptr;
Display* g_own_display = nullptr;

int on_x_error(Display* d, XErrorEvent* e) {
  if (d == g_own_display) {
    ++g_ignored_errors;
    return 0;
  }
  return g_previous_handler ? g_previous_handler(d, e) : 0;
}

struct Prop {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  std::vector<unsigned char> data;
};

std::optional<Prop> get_prop(Display* d, Window w, Atom prop, Atom req_type) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* buf = nullptr;
  if (XGetWindowProperty(d, w, prop, 0, 1 << 16, False, req_type, &type, &format, &n, &after, &buf) != Success ||
      type == None) {
    if (buf) XFree(buf);
    return std::nullopt;
  }
  Prop p;
  p.type = type;
  p.format = format;
  p.count = n;
  std::size_t bytes = n * (format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8));
  if (buf) p.data.assign(buf, buf + bytes);
  if (buf) XFree(buf);
  return p;
}

std::string window_title(Display* d, Window w) {
  static Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  static Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  if (auto t = get_prop(d, w, net_wm_name, utf8)) return std::string(t->data.begin(), t->data.end());
  // ICCCM WM_NAME may be Latin-1 or compound text.
  std::string title;
  XTextProperty tp{};
  if (XGetWMName(d, w, &tp) && tp.value) {
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(d, &tp, &list, &count) >= Success && count > 0 && list) {
      title = list[0];
      XFreeStringList(list);
    }
    XFree(tp.value);
  }
  return title;
}

std::uint32_t window_pid(Display* d, Window w) {
  static Atom net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  if (auto p = get_prop(d, w, net_wm_pid, XA_CARDINAL); p && p->count == 1 && p->format == 32) {
    long pid = 0;
    std::memcpy(&pid, p->data.data(), sizeof pid);
    if (pid > 0) return static_cast<std::uint32_t>(pid);
  }
  // Many clients never set _NET_WM_PID; the server knows the owner of a local client.
  int ev = 0, er = 0, major = 0, minor = 0;
  if (!XResQueryExtension(d, &ev, &er) || !XResQueryVersion(d, &major, &minor) ||
      !(major > 1 || (major == 1 && minor >= 2))) {
    return 0;
  }
  XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
  long num = 0;
  XResClientIdValue* vals = nullptr;
  std::uint32_t pid = 0;
  if (XResQueryClientIds(d, 1, &spec, &num, &vals) == Success) {
    for (long k = 0; k < num; ++k) {
      if (XResGetClientIdType(&vals[k]) == XRES_CLIENT_ID_PID) {
        pid_t p = XResGetClientPid(&vals[k]);
        if (p > 0) pid = static_cast<std::uint32_t>(p);
      }
    }
    XResClientIdsDestroy(num, vals);
  }
  return pid;
}

}  // namespace

X11Connection& tracker_x11() {
  static X11Connection c;
  return c;
}

Display* x11_display_locked(X11Connection& c) {
  if (!c.tried) {
    c.tried = true;
    c.display = XOpenDisplay(nullptr);
    if (c.display) {
      g_own_display = c.display;
      g_previous_handler = XSetErrorHandler(on_x_error);
    }
  }
  return c.display;
}

std::string exe_of_pid(std::uint32_t pid) {
  if (pid == 0) return {};
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::vector<char> buf(4096);
  ssize_t n = readlink(link.c_str(), buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string path(buf.data(), static_cast<std::size_t>(n));
  // A replaced executable reads "/path (deleted)"; the path is still its name.
  constexpr std::string_view deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
    path.resize(path.size() - deleted.size());
  }
  return path;
}

std::optional<WindowSample> x11_foreground(Display* d) {
  static Atom net_active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  Window root = DefaultRootWindow(d);
  // Some window managers store more than one value here: the first is the window.
  auto aw = get_prop(d, root, net_active, XA_WINDOW);
  if (!aw || aw->count < 1 || aw->format != 32) return std::nullopt;
  Window active = 0;
  std::memcpy(&active, aw->data.data(), sizeof active);
  if (active == 0 || active == None) return std::nullopt;
  WindowSample s;
  s.handle = static_cast<std::uint64_t>(active);
  s.title = window_title(d, active);
  s.pid = window_pid(d, active);
  s.exe_path = exe_of_pid(s.pid);
  return s;
}

void fill_window_facility(WindowFacility& f) {
  f.foreground = []() -> std::optional<WindowSample> {
    X11Connection& c = tracker_x11();
    std::lock_guard lock(c.mutex);
    Display* d = x11_display_locked(c);
    if (!d) return std::nullopt;
    auto s = x11_foreground(d);
    XSync(d, False);
    return s;
  };
  f.minimize = [](std::uint64_t handle) -> bool {
    X11Connection& c = tracker_x11();
    std::lock_guard lock(c.mutex);
    Display* d = x11_display_locked(c);
    if (!d || handle == 0) return false;
    int before = g_ignored_errors.load();
    Status ok = XIconifyWindow(d, static_cast<Window>(handle), DefaultScreen(d));
    XSync(d, False);
    return ok != 0 && g_ignored_errors.load() == before;
  };
  f.access = [] {
    X11Connection& c = tracker_x11();
    std::lock_guard lock(c.mutex);
    Display* d = x11_display_locked(c);
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    const char* session_type = std::getenv("XDG_SESSION_TYPE");
    bool wayland = (wayland_display && *wayland_display) || (session_type && std::strcmp(session_type, "wayland") == 0);
    if (!d) return wayland ? WindowAccess::WaylandOnly : WindowAccess::NoDisplay;
    return wayland ? WindowAccess::XWayland : WindowAccess::X11;
  };
}

}  // namespace dw::platform::desktop
