// The handover between two starts of the program: the running copy answers
// org.freedesktop.Application.Activate (the interface desktop launchers and
// GApplication use) on the session bus; a second start calls it and ends.
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/linux/desktop.h"

namespace dw::platform::linux_backend {
namespace {

constexpr const char* kInterface = "org.freedesktop.Application";
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";

std::string object_path(const std::string& identifier) {
  std::string path = "/" + identifier;
  for (char& c : path) {
    if (c == '.') c = '/';
    else if (c == '-') c = '_';
  }
  return path;
}

struct Exported {
  std::function<void()> on_activate;
};

void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
               GDBusMethodInvocation* invocation, gpointer data) {
  if (g_strcmp0(method, "Activate") == 0) {
    auto* exported = static_cast<Exported*>(data);
    if (exported->on_activate) exported->on_activate();
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
}

GDBusConnection* session_bus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  return bus;
}

}  // namespace

std::string instance_bus_name(const std::string& identifier, const std::string& data_dir) {
  // FNV-1a: a short stable tag of the folder, so that copies with separate
  // data folders (another XDG_DATA_HOME) each have a name of their own.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : data_dir) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(h));
  return identifier + ".folder_" + tag;
}

std::string export_instance(const std::string& identifier, const std::string& bus_name,
                            std::function<void()> on_activate) {
  GDBusConnection* bus = session_bus();
  if (!bus) return "no session bus";
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  if (!node) {
    std::string why = error ? error->message : "bad interface description";
    if (error) g_error_free(error);
    return why;
  }
  static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
  // Calls are answered by the main loop (the thread-default context here).
  guint id = g_dbus_connection_register_object(bus, object_path(identifier).c_str(), node->interfaces[0], &vtable,
                                               new Exported{std::move(on_activate)}, nullptr, &error);
  g_dbus_node_info_unref(node);
  if (id == 0) {
    std::string why = error ? error->message : "cannot export the object";
    if (error) g_error_free(error);
    return why;
  }
  // Asked and answered at once, so that a second start right after this one
  // already finds the name (its call then waits for our main loop).
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", bus_name.c_str(), 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!reply) {
    std::string why = error ? error->message : "RequestName failed";
    if (error) g_error_free(error);
    return why;
  }
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  g_variant_unref(reply);
  // The connection stays open for the life of the process: the name goes
  // with it.
  if (result != 1 /* DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER */) return "the name " + bus_name + " has another owner";
  return {};
}

bool activate_running_instance(const std::string& identifier, const std::string& bus_name,
                               std::chrono::milliseconds wait) {
  GDBusConnection* bus = session_bus();
  if (!bus) return false;
  const auto until = std::chrono::steady_clock::now() + wait;
  bool done = false;
  for (;;) {
    GVariantBuilder data;
    g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
    // Lets the window manager give the shown window the focus.
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id && *id)
      g_variant_builder_add(&data, "{sv}", "desktop-startup-id", g_variant_new_string(id));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, bus_name.c_str(), object_path(identifier).c_str(), kInterface,
                                                  "Activate", g_variant_new("(a{sv})", &data), nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  static_cast<int>(std::max<std::int64_t>(left.count(), 1)), nullptr,
                                                  &error);
    if (reply) {
      g_variant_unref(reply);
      done = true;
      break;
    }
    // The running copy took the lock but has not put its name up yet.
    const bool not_yet = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    g_error_free(error);
    if (!not_yet || std::chrono::steady_clock::now() + std::chrono::milliseconds(100) >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  g_object_unref(bus);
  return done;
}

}  // namespace dw::platform::linux_backend
