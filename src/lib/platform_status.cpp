#include "lib/platform_status.h"

#include "platform/platform.h"

namespace dw {

PermissionStatus windows_permission_status() {
  return PermissionStatus{true, true, true, "windows", "Windows 平台不需要额外权限"};
}

std::uint64_t idle_seconds(const platform::Platform* p) {
  if (p == nullptr || !p->idle.idle_seconds) return 0;
  return p->idle.idle_seconds();
}

}  // namespace dw
