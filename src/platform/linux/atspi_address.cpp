#include "platform/linux/atspi_address.h"

#include <atspi/atspi.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/linux/tracker_facilities.h"

namespace dw::platform::desktop {
namespace {

// A whole-tree walk costs a browser round trip per node, so the field found
// for a window is kept and only its text is read on later samples.
struct Cache {
  std::mutex mutex;
  bool initialised = false;
  bool usable = false;
  std::map<std::uint64_t, AtspiAccessible*> field_of_window;
};

Cache& cache() {
  static Cache c;
  return c;
}

template <class T>
struct GObjectRef {
  T* p = nullptr;
  explicit GObjectRef(T* x) : p(x) {}
  ~GObjectRef() {
    if (p) g_object_unref(p);
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
};

bool ensure_initialised(Cache& c) {
  if (!c.initialised) {
    c.initialised = true;
    // Without a session bus the library would try to start one of its own.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return false;
    int rc = atspi_init();
    c.usable = rc == 0 || rc == 1;
    if (c.usable) atspi_set_timeout(800, 15000);
  }
  return c.usable;
}

bool is_editable_text(AtspiAccessible* a) {
  GError* err = nullptr;
  AtspiRole role = atspi_accessible_get_role(a, &err);
  if (err) {
    g_error_free(err);
    return false;
  }
  if (role != ATSPI_ROLE_ENTRY && role != ATSPI_ROLE_TEXT) return false;
  AtspiStateSet* states = atspi_accessible_get_state_set(a);
  if (!states) return false;
  bool editable = atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
  g_object_unref(states);
  return editable;
}

// Depth-first, children in order; the first editable text field (a new reference).
AtspiAccessible* first_editable(AtspiAccessible* node, int depth, int& budget) {
  if (--budget < 0 || depth > 40) return nullptr;
  if (is_editable_text(node)) return static_cast<AtspiAccessible*>(g_object_ref(node));
  GError* err = nullptr;
  gint n = atspi_accessible_get_child_count(node, &err);
  if (err) {
    g_error_free(err);
    return nullptr;
  }
  for (gint i = 0; i < n; ++i) {
    GError* cerr = nullptr;
    AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &cerr);
    if (cerr) g_error_free(cerr);
    if (!child) continue;
    GObjectRef<AtspiAccessible> hold(child);
    if (AtspiAccessible* found = first_editable(child, depth + 1, budget)) return found;
  }
  return nullptr;
}

std::string name_of(AtspiAccessible* a) {
  GError* err = nullptr;
  gchar* name = atspi_accessible_get_name(a, &err);
  if (err) g_error_free(err);
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

// The top-level accessible of the window: the application's frame named like
// the window, else its active frame, else its first child.
AtspiAccessible* window_frame(AtspiAccessible* app, const std::string& title) {
  GError* err = nullptr;
  gint n = atspi_accessible_get_child_count(app, &err);
  if (err) {
    g_error_free(err);
    return nullptr;
  }
  AtspiAccessible* active = nullptr;
  AtspiAccessible* first = nullptr;
  for (gint i = 0; i < n; ++i) {
    GError* cerr = nullptr;
    AtspiAccessible* child = atspi_accessible_get_child_at_index(app, i, &cerr);
    if (cerr) g_error_free(cerr);
    if (!child) continue;
    if (!title.empty() && name_of(child) == title) {
      if (active) g_object_unref(active);
      if (first) g_object_unref(first);
      return child;
    }
    AtspiStateSet* states = atspi_accessible_get_state_set(child);
    bool is_active = states && atspi_state_set_contains(states, ATSPI_STATE_ACTIVE);
    if (states) g_object_unref(states);
    if (is_active && !active) {
      active = static_cast<AtspiAccessible*>(g_object_ref(child));
    }
    if (!first) {
      first = child;
    } else {
      g_object_unref(child);
    }
  }
  if (active) {
    if (first) g_object_unref(first);
    return active;
  }
  return first;
}

AtspiAccessible* find_field(const WindowSample& window) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (!desktop) return nullptr;
  GObjectRef<AtspiAccessible> hold_desktop(desktop);
  GError* err = nullptr;
  gint apps = atspi_accessible_get_child_count(desktop, &err);
  if (err) {
    g_error_free(err);
    return nullptr;
  }
  for (gint i = 0; i < apps; ++i) {
    GError* cerr = nullptr;
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &cerr);
    if (cerr) g_error_free(cerr);
    if (!app) continue;
    GObjectRef<AtspiAccessible> hold_app(app);
    GError* perr = nullptr;
    guint pid = atspi_accessible_get_process_id(app, &perr);
    if (perr) {
      g_error_free(perr);
      continue;
    }
    if (pid != window.pid) continue;
    AtspiAccessible* frame = window_frame(app, window.title);
    if (!frame) continue;
    GObjectRef<AtspiAccessible> hold_frame(frame);
    int budget = 4000;
    if (AtspiAccessible* field = first_editable(frame, 0, budget)) return field;
  }
  return nullptr;
}

std::optional<std::string> text_of(AtspiAccessible* field) {
  AtspiText* text = atspi_accessible_get_text_iface(field);
  if (!text) return std::nullopt;
  GObjectRef<AtspiText> hold(text);
  GError* err = nullptr;
  gchar* s = atspi_text_get_text(text, 0, -1, &err);
  if (err) {
    g_error_free(err);
    g_free(s);
    return std::nullopt;
  }
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

}  // namespace

std::optional<std::string> atspi_read_address(const WindowSample& window) {
  if (window.pid == 0) return std::nullopt;
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  if (!ensure_initialised(c)) return std::nullopt;
  auto it = c.field_of_window.find(window.handle);
  if (it != c.field_of_window.end()) {
    if (auto t = text_of(it->second)) return t;
    g_object_unref(it->second);  // the field went away: look again
    c.field_of_window.erase(it);
  }
  AtspiAccessible* field = find_field(window);
  if (!field) return std::nullopt;
  if (c.field_of_window.size() >= 64) {
    for (auto& [handle, kept] : c.field_of_window) g_object_unref(kept);
    c.field_of_window.clear();
  }
  c.field_of_window[window.handle] = field;
  return text_of(field);
}

void fill_address_facility(AddressFacility& f) { f.read_address = atspi_read_address; }

}  // namespace dw::platform::desktop
