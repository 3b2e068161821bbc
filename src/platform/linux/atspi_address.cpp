#include "platform/linux/atspi_address.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/linux/tracker_facilities.h"

namespace dw::platform::desktop {
namespace {

// How long a tick waits for the reader's answer. A browser that has just
// turned its accessibility on may take seconds to answer; the reader then
// finishes on its own and the tick after uses what it found.
constexpr auto kDeadline = std::chrono::milliseconds(100);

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

// ---- the accessibility tree (reader thread only) ----------------------------------

// A whole-tree walk costs a browser round trip per node, so the field found
// for a window is kept and only its text is read on later requests.
struct FieldCache {
  bool initialised = false;
  bool usable = false;
  std::map<std::uint64_t, AtspiAccessible*> field_of_window;
};

bool ensure_initialised(FieldCache& c) {
  if (!c.initialised) {
    c.initialised = true;
    // Without a session bus the library would try to start one of its own.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return false;
    int rc = atspi_init();
    c.usable = rc == 0 || rc == 1;
    // A browser building its tree answers late; the reader may wait, the tick does not.
    if (c.usable) atspi_set_timeout(800, 3000);
  }
  return c.usable;
}

AtspiRole role_of(AtspiAccessible* a) {
  GError* err = nullptr;
  AtspiRole role = atspi_accessible_get_role(a, &err);
  if (err) {
    g_error_free(err);
    return ATSPI_ROLE_INVALID;
  }
  return role;
}

// An editable text field: Chromium's address bar is an entry, Firefox's an
// editable combo box whose text is the address.
bool is_address_field(AtspiAccessible* a, AtspiRole role) {
  if (role != ATSPI_ROLE_ENTRY && role != ATSPI_ROLE_TEXT && role != ATSPI_ROLE_COMBO_BOX) return false;
  AtspiStateSet* states = atspi_accessible_get_state_set(a);
  if (!states) return false;
  bool editable = atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
  g_object_unref(states);
  if (!editable) return false;
  AtspiText* text = atspi_accessible_get_text_iface(a);
  if (!text) return false;
  g_object_unref(text);
  return true;
}

// The page's own content holds no address bar, and walking it costs the most.
bool is_page_content(AtspiRole role) {
  return role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME || role == ATSPI_ROLE_EMBEDDED;
}

// Depth-first, children in order; the first address field (a new reference).
AtspiAccessible* first_field(AtspiAccessible* node, int depth, int& budget) {
  if (--budget < 0 || depth > 40) return nullptr;
  AtspiRole role = role_of(node);
  if (is_address_field(node, role)) return static_cast<AtspiAccessible*>(g_object_ref(node));
  if (is_page_content(role)) return nullptr;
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
    if (AtspiAccessible* found = first_field(child, depth + 1, budget)) return found;
  }
  return nullptr;
}

// One round trip instead of one per node: the toolkit's bridge inside the
// browser searches its own tree (tree order, so the toolbar's field comes
// before any field of the page). Nothing when the browser has no such search.
std::optional<AtspiAccessible*> collection_field(AtspiAccessible* frame) {
  AtspiCollection* collection = atspi_accessible_get_collection_iface(frame);
  if (!collection) return std::nullopt;
  GObjectRef<AtspiCollection> hold(collection);
  AtspiStateSet* states = atspi_state_set_new(nullptr);
  atspi_state_set_add(states, ATSPI_STATE_EDITABLE);
  GArray* roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
  for (AtspiRole r : {ATSPI_ROLE_ENTRY, ATSPI_ROLE_TEXT, ATSPI_ROLE_COMBO_BOX}) g_array_append_val(roles, r);
  AtspiMatchRule* rule = atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE,
                                              roles, ATSPI_Collection_MATCH_ANY, nullptr,
                                              ATSPI_Collection_MATCH_NONE, FALSE);
  g_object_unref(states);
  g_array_unref(roles);
  GError* err = nullptr;
  GArray* found = atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 8, TRUE, &err);
  g_object_unref(rule);
  if (err) {
    g_error_free(err);
    if (found) g_array_unref(found);
    return std::nullopt;
  }
  AtspiAccessible* field = nullptr;
  for (guint i = 0; found && i < found->len; ++i) {
    AtspiAccessible* a = g_array_index(found, AtspiAccessible*, i);
    if (!field && is_address_field(a, role_of(a))) {
      field = a;
    } else {
      g_object_unref(a);
    }
  }
  if (found) g_array_unref(found);
  return field;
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
// the window (browsers may add their own name to it), else its active frame,
// else its first child.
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
    std::string name = title.empty() ? std::string() : name_of(child);
    if (!name.empty() && (name == title || title.rfind(name, 0) == 0 || name.rfind(title, 0) == 0)) {
      if (active) g_object_unref(active);
      if (first) g_object_unref(first);
      return child;
    }
    AtspiStateSet* states = atspi_accessible_get_state_set(child);
    bool is_active = states && atspi_state_set_contains(states, ATSPI_STATE_ACTIVE);
    if (states) g_object_unref(states);
    if (is_active && !active) active = static_cast<AtspiAccessible*>(g_object_ref(child));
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

AtspiAccessible* find_field(std::uint32_t pid, const std::string& title) {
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
    guint app_pid = atspi_accessible_get_process_id(app, &perr);
    if (perr) {
      g_error_free(perr);
      continue;
    }
    if (app_pid != pid) continue;
    AtspiAccessible* frame = window_frame(app, title);
    if (!frame) continue;
    GObjectRef<AtspiAccessible> hold_frame(frame);
    if (auto field = collection_field(frame)) {
      if (*field) return *field;
      continue;
    }
    int budget = 4000;
    if (AtspiAccessible* field = first_field(frame, 0, budget)) return field;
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

std::optional<std::string> read_field(FieldCache& c, std::uint64_t handle, std::uint32_t pid,
                                      const std::string& title) {
  if (!ensure_initialised(c)) return std::nullopt;
  auto it = c.field_of_window.find(handle);
  if (it != c.field_of_window.end()) {
    if (auto t = text_of(it->second)) return t;
    g_object_unref(it->second);  // the field went away: look again
    c.field_of_window.erase(it);
  }
  AtspiAccessible* field = find_field(pid, title);
  if (!field) return std::nullopt;
  if (c.field_of_window.size() >= 64) {
    for (auto& [h, kept] : c.field_of_window) g_object_unref(kept);
    c.field_of_window.clear();
  }
  c.field_of_window[handle] = field;
  return text_of(field);
}

// ---- the reader thread and the tick's side ----------------------------------------

struct Request {
  std::uint64_t handle = 0;
  std::uint32_t pid = 0;
  std::string title;
  std::uint64_t seq = 0;
};

struct Answer {
  std::string title;  // the window title the address was read under
  std::optional<std::string> text;
};

// Every accessibility call runs on one thread of its own, one request at a
// time; a newer request replaces one not yet taken. The answer of each window
// is kept with the title it was read under, so a tick that cannot wait uses
// the last answer for the same page, and a page change (a new title) is read
// afresh.
struct Reader {
  std::mutex mu;
  std::condition_variable work;
  std::condition_variable done;
  std::optional<Request> pending;
  std::uint64_t last_seq = 0;
  std::uint64_t done_seq = 0;
  std::map<std::uint64_t, Answer> answers;
  bool started = false;
};

Reader& reader() {
  static Reader* r = new Reader;  // lives for the process, like its thread
  return *r;
}

void reader_loop(Reader& r) {
  FieldCache cache;
  std::unique_lock lock(r.mu);
  for (;;) {
    r.work.wait(lock, [&] { return r.pending.has_value(); });
    Request req = std::move(*r.pending);
    r.pending.reset();
    lock.unlock();
    std::optional<std::string> text = read_field(cache, req.handle, req.pid, req.title);
    lock.lock();
    if (r.answers.size() >= 64 && !r.answers.count(req.handle)) r.answers.clear();
    r.answers[req.handle] = Answer{req.title, std::move(text)};
    r.done_seq = req.seq;
    r.done.notify_all();
  }
}

// ---- the session's accessibility flag ------------------------------------------------

GDBusConnection* session_bus() {
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (err) g_error_free(err);
  return bus;
}

// org.a11y.Status.IsEnabled of the accessibility bus launcher, or nothing
// when the session has none.
std::optional<bool> a11y_enabled(GDBusConnection* bus) {
  GError* err = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000,
      nullptr, &err);
  if (err) {
    g_error_free(err);
    return std::nullopt;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  std::optional<bool> out;
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) out = g_variant_get_boolean(value);
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
  return out;
}

bool set_a11y_enabled(GDBusConnection* bus) {
  GError* err = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &err);
  if (err) {
    g_error_free(err);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

std::mutex g_enable_mu;
bool g_enabled_by_us = false;

AddressAccess probe_access() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return AddressAccess::Unavailable;
  GDBusConnection* bus = session_bus();
  if (!bus) return AddressAccess::Unavailable;
  std::optional<bool> on = a11y_enabled(bus);
  g_object_unref(bus);
  if (!on) return AddressAccess::Unavailable;
  if (!*on) return AddressAccess::Off;
  std::lock_guard lock(g_enable_mu);
  return g_enabled_by_us ? AddressAccess::EnabledNow : AddressAccess::Ready;
}

AddressAccess enable_access() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return AddressAccess::Unavailable;
  GDBusConnection* bus = session_bus();
  if (!bus) return AddressAccess::Unavailable;
  std::optional<bool> on = a11y_enabled(bus);
  AddressAccess out = AddressAccess::Ready;
  if (!on) {
    out = AddressAccess::Unavailable;
  } else if (!*on) {
    out = set_a11y_enabled(bus) && a11y_enabled(bus).value_or(false) ? AddressAccess::EnabledNow : AddressAccess::Off;
    if (out == AddressAccess::EnabledNow) {
      std::lock_guard lock(g_enable_mu);
      g_enabled_by_us = true;
    }
  }
  g_object_unref(bus);
  return out;
}

}  // namespace

std::optional<std::string> atspi_read_address(const WindowSample& window) {
  if (window.pid == 0) return std::nullopt;
  Reader& r = reader();
  std::unique_lock lock(r.mu);
  if (!r.started) {
    r.started = true;
    std::thread([&r] { reader_loop(r); }).detach();
  }
  const std::uint64_t seq = ++r.last_seq;
  r.pending = Request{window.handle, window.pid, window.title, seq};
  r.work.notify_one();
  r.done.wait_for(lock, kDeadline, [&] { return r.done_seq >= seq; });
  auto it = r.answers.find(window.handle);
  if (it == r.answers.end() || it->second.title != window.title) return std::nullopt;
  return it->second.text;
}

void fill_address_facility(AddressFacility& f) {
  f.read_address = atspi_read_address;
  f.enable = enable_access;
  f.access = probe_access;
}

}  // namespace dw::platform::desktop
