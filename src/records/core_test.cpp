#include "records/core.h"

#include <gtest/gtest.h>

namespace dw {
namespace {

TEST(TrayLabelsRecord, ReadsObjectOrArrayAndIgnoresUndeclaredKeys) {
  const TrayLabels want{"专注中", "剩余 {}", "开始专注", "未登录", "显示窗口", "退出"};
  auto obj = parse_json(R"({"focusLabel":"专注中","focusRemaining":"剩余 {}","startFocus":"开始专注",)"
                        R"("notLoggedIn":"未登录","showWindow":"显示窗口","quit":"退出","lang":"zh-CN"})");
  ASSERT_TRUE(obj.ok());
  auto r = read_tray_labels(*obj);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, want);
  auto arr = parse_json(R"(["专注中","剩余 {}","开始专注","未登录","显示窗口","退出"])");
  EXPECT_EQ(*read_tray_labels(*arr), want);

  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"focusLabel":"a"})", "missing field `focusRemaining`"},
      {R"(["a","b"])", "invalid length 2, expected struct TrayLabels with 6 elements"},
      {R"(null)", "invalid type: null, expected struct TrayLabels"},
      {R"({"quit":1})", "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_tray_labels(*parse_json(c.json)).error(), c.message) << c.json;
}

TEST(PermissionStatusRecord, SnakeCaseKeys) {
  PermissionStatus p{true, true, true, "linux", "无需额外权限"};
  EXPECT_EQ(to_compact(to_json(p)),
            R"({"accessibility":true,"screen_recording":true,"auto_start":true,"platform":"linux","message":"无需额外权限"})");
  p.address_reading = false;
  p.notifications = true;
  p.reason = "restart_browsers";
  EXPECT_EQ(to_compact(to_json(p)),
            R"({"accessibility":true,"screen_recording":true,"auto_start":true,"platform":"linux","message":"无需额外权限",)"
            R"("address_reading":false,"notifications":true,"reason":"restart_browsers"})");
}

}  // namespace
}  // namespace dw
