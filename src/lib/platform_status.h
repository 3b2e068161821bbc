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

// Whole seconds since the last input; 0 when unknown.
std::uint64_t idle_seconds(const platform::Platform* p);

}  // namespace dw
