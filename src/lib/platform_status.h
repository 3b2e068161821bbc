// The two machine probes every part may call without any lock: the permission
// record and the idle time.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "records/core.h"

namespace dw {
namespace platform {
struct Platform;
}

// No permission has to be granted to observe windows, input or browsers.
PermissionStatus windows_permission_status();

// The record of this desktop, asked of the platform now: whether windows can
// be observed (not in a Wayland session without X11 programs), whether browser
// addresses can be read (the session's accessibility flag), whether a
// notification server answers. Without a platform that can tell, the constant
// record above.
PermissionStatus permission_status(const platform::Platform* p);

// Whole seconds since the last input; 0 when unknown.
std::uint64_t idle_seconds(const platform::Platform* p);

}  // namespace dw
