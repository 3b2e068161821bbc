// Records of the application core: the tray texts and the permission state.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"

namespace dw {

// The six tray menu texts the front end sends in its language.
struct TrayLabels {
  std::string focus_label;
  std::string focus_remaining;
  std::string start_focus;
  std::string not_logged_in;
  std::string show_window;
  std::string quit;

  bool operator==(const TrayLabels&) const = default;
};

Result<TrayLabels> read_tray_labels(const Json& v);

// Written with snake_case keys.
struct PermissionStatus {
  bool accessibility = true;     // the foreground window can be observed
  bool screen_recording = true;  // window titles can be read
  bool auto_start = true;
  std::string platform;
  std::string message;
  // Written only where the desktop says (platform "linux"): whether browser
  // addresses can be read now, whether a notification server answers, and a
  // code naming the state for the front end's texts.
  std::optional<bool> address_reading;
  std::optional<bool> notifications;
  std::optional<std::string> reason;
};

Json to_json(const PermissionStatus& p);

}  // namespace dw
