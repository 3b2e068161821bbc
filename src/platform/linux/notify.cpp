#include <libnotify/notify.h>

#include <mutex>

#include "platform/linux/desktop.h"

namespace dw::platform::linux_backend {

NotifyFacility make_notify_facility() {
  NotifyFacility f;
  f.notify = [](const std::string& title, const std::string& body) {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = notify_init("Dayweaver"); });
    if (!ready) return false;
    NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), "dayweaver");
    // The desktop's default sound for the notification.
    notify_notification_set_hint_string(n, "sound-name", "message-new-instant");
    GError* error = nullptr;
    bool shown = notify_notification_show(n, &error);
    if (error) g_error_free(error);
    g_object_unref(n);
    return shown;
  };
  return f;
}

}  // namespace dw::platform::linux_backend
