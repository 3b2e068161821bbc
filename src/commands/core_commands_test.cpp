/*
 * Tests the core commands through a dispatcher built on a fake platform, which records what the
 * commands ask of it and can be told to fail. The fixture creates a temporary home directory,
 * roots the fake's autostart directory under it and gives the shared state a program path that
 * needs quoting. Each test drives commands with call_sync and checks the exact JSON answer and
 * what the fake recorded. Some tests replace the fake's window, address and notification probes to
 * choose the desktop state that check_permissions reports.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "commands/command.h"
#include "commands/test_call.h"
#include "platform/fake/fake_platform.h"

namespace dw {
namespace {
namespace fs = std::filesystem;
using testing_support::call_sync;

// Members initialise in declaration order, and each one uses the one before it: home, then fake,
// then state, then d. Reordering them would read members that are not yet built.
struct CoreCommands : testing::Test {
  fs::path home = [] {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array, not
    // a string literal.
    char tmpl[] = "/tmp/dwhomeXXXXXX";
    return fs::path(::mkdtemp(tmpl));
  }();
  fake::FakePlatform fake = fake::make_fake_platform(home / ".config" / "autostart");
  std::shared_ptr<AppState> state = [this] {
    auto s = std::make_shared<AppState>();
    s->platform = fake.platform;
    // The path holds a space and a double quote, so the autostart entry must quote the path and
    // escape the quote.
    s->exe_path = "/opt/Day Weaver/bin/day\"weaver";
    return s;
  }();
  std::shared_ptr<Dispatcher> d = make_dispatcher(state, 2);

  // The dispatcher is released before the directory it may write autostart entries into is
  // removed.
  ~CoreCommands() override {
    d.reset();
    fs::remove_all(home);
  }
};

TEST_F(CoreCommands, AutostartRoundTrip) {
  const struct {
    const char* cmd;
    const char* json;
  } steps[] = {
      {"is_autostart_enabled", "false"},
      {"disable_autostart", "true"},  // nothing to remove is not a failure
      {"enable_autostart", "true"},
      {"is_autostart_enabled", "true"},
      {"enable_autostart", "true"},
      {"disable_autostart", "true"},
      {"is_autostart_enabled", "false"},
  };
  // Both repeated steps answer true: a second enable, and a disable with nothing to remove.
  for (const auto& s : steps) {
    auto a = call_sync(*d, s.cmd, "{}");
    EXPECT_TRUE(a.ok) << s.cmd;
    EXPECT_EQ(a.json, s.json) << s.cmd;
    if (std::string(s.cmd) == "enable_autostart") {
      std::ifstream in(home / ".config/autostart/dayweaver.desktop");
      std::stringstream text;
      text << in.rdbuf();
      // The expected line reads Exec="/opt/Day Weaver/bin/day\\"weaver" --minimized. The whole
      // path is quoted because of its space, and the embedded quote is written as two backslashes
      // followed by the quote.
      EXPECT_NE(text.str().find("\nExec=\"/opt/Day Weaver/bin/day\\\\\"weaver\" --minimized\n"), std::string::npos)
          << text.str();
    }
  }
  // With the fake failing, each answer is the command's own prefix followed by the platform's
  // message.
  fake.state->autostart_fails = true;
  EXPECT_EQ(call_sync(*d, "enable_autostart", "{}").json, "\"启用自启动失败: the launch entry could not be written\"");
  EXPECT_EQ(call_sync(*d, "disable_autostart", "{}").json, "\"禁用自启动失败: the launch entry could not be removed\"");
}

TEST_F(CoreCommands, NotificationsSettingsPagesAndProbes) {
  // An empty body is accepted; only a missing body key is refused, as the next call shows.
  EXPECT_EQ(call_sync(*d, "send_notification", R"({"title":"专注提醒","body":""})").json, "null");
  EXPECT_EQ(fake.state->take_notifications(), (std::vector<std::pair<std::string, std::string>>{{"专注提醒", ""}}));
  EXPECT_EQ(call_sync(*d, "send_notification", R"({"title":"t"})").json,
            "\"invalid args `body` for command `send_notification`: command send_notification missing required key body\"");
  fake.state->notify_fails = true;
  EXPECT_EQ(call_sync(*d, "send_notification", R"({"title":"t","body":"b"})").json,
            "\"发送通知失败: the notification could not be shown\"");

  EXPECT_EQ(call_sync(*d, "open_permission_settings", "{}").json, "true");
  EXPECT_EQ(call_sync(*d, "open_notification_settings", "{}").json, "true");
  EXPECT_EQ(fake.state->settings_opened,
            (std::vector{platform::SettingsPage::Privacy, platform::SettingsPage::Notifications}));
  // A failure to open a settings page answers false rather than an error.
  fake.state->settings_fails = true;
  EXPECT_EQ(call_sync(*d, "open_permission_settings", "{}").json, "false");

  fake.state->set_idle(90);
  EXPECT_EQ(call_sync(*d, "get_idle_time", "{}").json, "90");
  EXPECT_EQ(call_sync(*d, "request_accessibility_permission", "{}").json, "true");
  // The fake's default probes give this fixed record, with platform windows. The next test sets
  // the probes and gets the linux record instead.
  EXPECT_EQ(call_sync(*d, "check_permissions", "{}").json,
            R"({"accessibility":true,"screen_recording":true,"auto_start":true,"platform":"windows",)"
            R"("message":"Windows 平台不需要额外权限"})");
}

// On a desktop that can tell, the record says what works now; the first
// problem found names the state.
TEST_F(CoreCommands, PermissionRecordTellsTheDesktopState) {
  using platform::AddressAccess;
  using platform::WindowAccess;
  struct Case {
    WindowAccess windows;
    AddressAccess address;
    bool notifications;
    const char* want;
  };
  // The window access decides first: WaylandOnly and NoDisplay give false and their own reason
  // whatever the address state. Under X11 the address state names the reason.
  const Case cases[] = {
      {WindowAccess::X11, AddressAccess::Ready, true,
       R"("accessibility":true,"screen_recording":true,"address_reading":true,"notifications":true,"reason":"ready")"},
      {WindowAccess::X11, AddressAccess::EnabledNow, false,
       R"("accessibility":true,"screen_recording":true,"address_reading":true,"notifications":false,)"
       R"("reason":"restart_browsers")"},
      {WindowAccess::X11, AddressAccess::Off, true,
       R"("accessibility":true,"screen_recording":true,"address_reading":false,"notifications":true,)"
       R"("reason":"accessibility_off")"},
      {WindowAccess::X11, AddressAccess::Unavailable, true,
       R"("accessibility":true,"screen_recording":true,"address_reading":false,"notifications":true,)"
       R"("reason":"no_accessibility_bus")"},
      {WindowAccess::XWayland, AddressAccess::Ready, true,
       R"("accessibility":true,"screen_recording":true,"address_reading":true,"notifications":true,"reason":"xwayland")"},
      {WindowAccess::WaylandOnly, AddressAccess::Ready, true,
       R"("accessibility":false,"screen_recording":false,"address_reading":false,"notifications":true,)"
       R"("reason":"wayland_only")"},
      {WindowAccess::NoDisplay, AddressAccess::Ready, true,
       R"("accessibility":false,"screen_recording":false,"address_reading":false,"notifications":true,)"
       R"("reason":"no_display")"},
  };
  for (const Case& c : cases) {
    // The lambdas capture the current case by reference. Each call_sync finishes before the next
    // case replaces them.
    fake.platform->window.access = [&] { return c.windows; };
    fake.platform->address.access = [&] { return c.address; };
    fake.platform->notify.server_available = [&] { return c.notifications; };
    auto record = parse_json(call_sync(*d, "check_permissions", "{}").json);
    ASSERT_TRUE(record.ok());
    Json& j = *record;
    EXPECT_EQ(j["platform"], "linux");
    EXPECT_FALSE(j["message"].get<std::string>().empty());
    // platform and message are checked apart, and auto_start is dropped, so the compared text
    // holds only the fields the case decides.
    j.erase("platform");
    j.erase("message");
    j.erase("auto_start");
    // The comparison is textual, so the key order matters as well as the values.
    EXPECT_EQ(to_compact(j), std::string("{") + c.want + "}") << c.want;
  }
}

// Only the user's "Authorize" turns the session's accessibility support on;
// asking for the state never does.
TEST_F(CoreCommands, AuthorizeAloneTurnsAddressReadingOn) {
  using platform::AddressAccess;
  bool on = false;
  int enables = 0;
  AddressAccess outcome = AddressAccess::EnabledNow;
  fake.platform->window.access = [] { return platform::WindowAccess::X11; };
  fake.platform->notify.server_available = [] { return true; };
  // address_reading follows `on`, and only enable changes `on`, so any change seen here proves
  // that enable ran.
  fake.platform->address.access = [&] { return on ? AddressAccess::EnabledNow : AddressAccess::Off; };
  fake.platform->address.enable = [&] {
    ++enables;
    // enable turns `on` true only for an EnabledNow or Ready outcome; Off or Unavailable leave it
    // false.
    on = outcome == AddressAccess::EnabledNow || outcome == AddressAccess::Ready;
    return outcome;
  };
  auto address_reading = [&] { return (*parse_json(call_sync(*d, "check_permissions", "{}").json))["address_reading"]; };
  EXPECT_EQ(address_reading(), false);
  EXPECT_EQ(address_reading(), false);
  // Two state checks made no enable call; only request_accessibility_permission makes one.
  EXPECT_EQ(enables, 0);
  EXPECT_EQ(call_sync(*d, "request_accessibility_permission", "{}").json, "true");
  EXPECT_EQ(enables, 1);
  EXPECT_EQ(address_reading(), true);

  // A session where it cannot be turned on says so instead of pretending.
  for (AddressAccess failed : {AddressAccess::Off, AddressAccess::Unavailable}) {
    // `on` is reset so that the false answer comes from the failed outcome, not from the earlier
    // success.
    on = false;
    outcome = failed;
    EXPECT_EQ(call_sync(*d, "request_accessibility_permission", "{}").json, "false");
    EXPECT_EQ(address_reading(), false);
  }
}

}  // namespace
}  // namespace dw
