// Records of the application core: the tray texts and the permission state.
#pragma once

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
  bool accessibility = true;
  bool screen_recording = true;
  bool auto_start = true;
  std::string platform;
  std::string message;
};

Json to_json(const PermissionStatus& p);

}  // namespace dw
