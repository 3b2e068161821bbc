/*
 * Builds the notification facility. notify shows a titled message through libnotify, initialising
 * the library once per process. server_available checks with a two-second call to the session
 * bus's notification service.
 */
#include <gio/gio.h>
#include <libnotify/notify.h>

#include <mutex>

#include "platform/linux/desktop.h"

namespace dw::platform::linux_backend {

NotifyFacility make_notify_facility() {
  NotifyFacility f;
  f.notify = [](const std::string& title, const std::string& body) {
    static std::once_flag once;
    static bool ready = false;
    // A failed notify_init is remembered, so every later call returns false without retrying.
    std::call_once(once, [] { ready = notify_init("Dayweaver"); });
    if (!ready) return false;
    NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), "dayweaver");
    // The desktop's default sound for the notification.
    notify_notification_set_hint_string(n, "sound-name", "message-new-instant");
    GError* error = nullptr;
    // A true result only means the server accepted the notification.
    bool shown = notify_notification_show(n, &error);
    if (error) g_error_free(error);
    g_object_unref(n);
    return shown;
  };
  f.server_available = [] {
    // Asking the server itself also starts one that the bus activates on demand.
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error) g_error_free(error);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    if (error) g_error_free(error);
    if (reply) g_variant_unref(reply);
    g_object_unref(bus);
    // Any bus failure or timeout leaves reply null, so the check reports false.
    return reply != nullptr;
  };
  return f;
}

}  // namespace dw::platform::linux_backend
