#include <glib.h>

#include "platform/linux/desktop.h"

namespace dw::platform::linux_backend {

SettingsFacility make_settings_facility() {
  SettingsFacility f;
  f.open = [](SettingsPage page) {
    const char* panel = page == SettingsPage::Privacy ? "privacy" : "notifications";
    // The desktop's settings application when there is one, else whatever
    // handles the settings: scheme.
    gchar* control = g_find_program_in_path("gnome-control-center");
    std::string uri = std::string("settings://") + panel;
    gchar* argv_control[] = {control, const_cast<gchar*>(panel), nullptr};
    gchar* argv_open[] = {const_cast<gchar*>("xdg-open"), uri.data(), nullptr};
    GError* error = nullptr;
    bool started = g_spawn_async(nullptr, control ? argv_control : argv_open, nullptr,
                                 GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                             G_SPAWN_STDERR_TO_DEV_NULL),
                                 nullptr, nullptr, nullptr, &error);
    if (error) g_error_free(error);
    g_free(control);
    return started;
  };
  return f;
}

}  // namespace dw::platform::linux_backend
