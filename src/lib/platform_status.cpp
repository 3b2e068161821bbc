#include "lib/platform_status.h"

#include "platform/platform.h"

namespace dw {

PermissionStatus windows_permission_status() { return PermissionStatus{}; }

Json permission_status_json(const PermissionStatus& s) {
  Json j = Json::object();
  j["accessibility"] = s.accessibility;
  j["screen_recording"] = s.screen_recording;
  j["auto_start"] = s.auto_start;
  j["platform"] = s.platform;
  j["message"] = s.message;
  return j;
}

std::uint64_t idle_seconds(const platform::Platform* p) {
  if (p == nullptr || !p->idle.idle_seconds) return 0;
  return p->idle.idle_seconds();
}

}  // namespace dw
