#include "platform/settings_programs.h"

#include <gtest/gtest.h>

#include <set>

namespace dw::platform {
namespace {

using Argv = std::vector<std::string>;

TEST(SettingsPrograms, TheRunningDesktopsOwnProgramElseAnyInstalled) {
  struct Case {
    const char* name;
    SettingsPage page;
    const char* desktop;
    std::set<std::string> installed;
    std::optional<Argv> want;
  };
  const std::set<std::string> gnome_and_kde = {"gnome-control-center", "systemsettings", "kcmshell6"};
  const Case cases[] = {
      {"gnome", SettingsPage::Privacy, "ubuntu:GNOME", gnome_and_kde, Argv{"gnome-control-center", "universal-access"}},
      {"kde beside gnome", SettingsPage::Notifications, "KDE", gnome_and_kde, Argv{"kcmshell6", "kcm_notifications"}},
      {"kde in any case", SettingsPage::Privacy, "kde", gnome_and_kde, Argv{"systemsettings"}},
      {"plasma 5", SettingsPage::Notifications, "KDE", {"systemsettings5", "kcmshell5"}, Argv{"kcmshell5", "kcm_notifications"}},
      {"xfce without its accessibility page", SettingsPage::Privacy, "XFCE", {"xfce4-settings-manager"},
       Argv{"xfce4-settings-manager"}},
      {"unknown desktop, one installed", SettingsPage::Privacy, "", {"mate-at-properties"}, Argv{"mate-at-properties"}},
      {"a name that only contains another", SettingsPage::Privacy, "NOTKDE", {"gnome-control-center", "systemsettings"},
       Argv{"gnome-control-center", "universal-access"}},
      {"nothing installed", SettingsPage::Privacy, "GNOME", {}, std::nullopt},
      {"nothing installed (notifications)", SettingsPage::Notifications, "", {"xdg-open", "firefox"}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = settings_program(c.page, c.desktop, [&](const std::string& p) { return c.installed.count(p) != 0; });
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// Whatever is installed, no choice hands an address to another program
// (xdg-open of "settings://…" ends in the web browser).
TEST(SettingsPrograms, NeverAnAddressOrAnOpener) {
  for (SettingsPage page : {SettingsPage::Privacy, SettingsPage::Notifications}) {
    std::set<std::string> refused;
    for (;;) {
      auto got = settings_program(page, "", [&](const std::string& p) { return refused.count(p) == 0; });
      if (!got) break;
      EXPECT_NE(got->front(), "xdg-open");
      for (const auto& arg : *got) EXPECT_EQ(arg.find(':'), std::string::npos) << arg;
      refused.insert(got->front());
    }
    EXPECT_GE(refused.size(), 5u);
  }
}

}  // namespace
}  // namespace dw::platform
