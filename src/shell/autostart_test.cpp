/*
 * Tests the Linux autostart facility inside a throwaway home folder. Before each test the fixture
 * points HOME at a per-process temporary folder and clears XDG_CONFIG_HOME, so the entry path
 * resolves under that folder; afterwards it restores HOME and removes the folder. The tests
 * enable, inspect and disable the desktop entry there, and a table checks how autostart_exec_line
 * quotes executable paths.
 */
#include "platform/linux/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dw::platform::linux_backend {
namespace {
namespace fs = std::filesystem;

class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named by process id so parallel test processes never share a folder; remove_all first clears
    // whatever an earlier run left under the same name.
    home = fs::temp_directory_path() / ("dw-home-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    // An unset HOME is saved as the empty string, so TearDown restores it as empty rather than
    // unset.
    saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    saved_xdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    setenv("HOME", home.c_str(), 1);
    // Without this, a value from the surrounding environment would move the entry outside the
    // temporary home.
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    setenv("HOME", saved_home.c_str(), 1);
    if (saved_xdg) setenv("XDG_CONFIG_HOME", saved_xdg->c_str(), 1);
    fs::remove_all(home);
  }
  fs::path home;
  std::string saved_home;
  std::optional<std::string> saved_xdg;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(Autostart, RoundTripInATemporaryHome) {
  auto f = make_autostart_facility();
  const fs::path entry = home / ".config" / "autostart" / "dayweaver.desktop";
  EXPECT_EQ(autostart_entry_path(), entry);

  EXPECT_FALSE(f.is_enabled());
  // Disabling when no entry exists counts as success.
  EXPECT_TRUE(f.disable());  // nothing to remove is success

  ASSERT_TRUE(f.enable("/opt/Day Weaver/bin/dayweaver", "--minimized"));
  EXPECT_TRUE(f.is_enabled());
  // The whole executable path is quoted, so the space in it stays part of one argument.
  EXPECT_NE(slurp(entry).find("\nExec=\"/opt/Day Weaver/bin/dayweaver\" --minimized\n"), std::string::npos);

  // The desktop's own switch turns the entry off while the file stays.
  std::ofstream(entry, std::ios::app) << "Hidden=true\n";
  // Hidden=true turns the entry off while the file still exists.
  EXPECT_FALSE(f.is_enabled());
  // Enabling again rewrites the entry, so the appended Hidden line no longer counts.
  ASSERT_TRUE(f.enable("/usr/bin/dayweaver", "--minimized"));
  EXPECT_TRUE(f.is_enabled());

  EXPECT_TRUE(f.disable());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(f.is_enabled());
}

TEST_F(Autostart, HonoursXdgConfigHome) {
  setenv("XDG_CONFIG_HOME", (home / "cfg").c_str(), 1);
  EXPECT_EQ(autostart_entry_path(), home / "cfg" / "autostart" / "dayweaver.desktop");
}

// Inside the quoted path, a double quote, $ and backtick each get two backslashes before them, a
// backslash becomes four, and % is doubled; the argument follows unquoted.
TEST(AutostartExec, QuotesThePath) {
  struct Case {
    const char* exe;
    const char* exec;
  } cases[] = {
      {"/usr/bin/dayweaver", R"("/usr/bin/dayweaver" --minimized)"},
      {"/home/a b/dayweaver", R"("/home/a b/dayweaver" --minimized)"},
      {R"(/x/"q"/d)", R"("/x/\\"q\\"/d" --minimized)"},
      {"/x/$HOME`id`/d", R"("/x/\\$HOME\\`id\\`/d" --minimized)"},
      {R"(/x\y/d)", R"("/x\\\\y/d" --minimized)"},
      {"/x/100%/d", R"("/x/100%%/d" --minimized)"},
  };
  for (const auto& c : cases) {
    auto r = autostart_exec_line(c.exe, "--minimized");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.exec);
  }
  // A newline in the path cannot be expressed, so the line is refused.
  EXPECT_FALSE(autostart_exec_line("/x\ny", "--minimized").ok());
}

}  // namespace
}  // namespace dw::platform::linux_backend
