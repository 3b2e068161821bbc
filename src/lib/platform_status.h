// The two machine probes every part may call without any lock: the permission
// record and the idle time.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"

namespace dw {
namespace platform {
struct Platform;
}

struct PermissionStatus {
  bool accessibility = true;
  bool screen_recording = true;
  bool auto_start = true;  // a constant: not the launch-at-sign-in entry
  std::string platform = "windows";
  std::string message = "Windows 平台不需要额外权限";
};

// No permission has to be granted to observe windows, input or browsers.
PermissionStatus windows_permission_status();
// snake_case keys in declaration order.
Json permission_status_json(const PermissionStatus& s);

// Whole seconds since the last input; 0 when unknown.
std::uint64_t idle_seconds(const platform::Platform* p);

}  // namespace dw
