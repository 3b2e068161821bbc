#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "app_config.h"
#include "shell/update_test_util.h"

namespace dw::shell {
namespace {
namespace fs = std::filesystem;

// release.sh and the updater ask an unpacked program which release it is:
// the answer comes before anything starts, so it needs no display and leaves
// nothing behind in the home (no log, no run record, no database).
TEST(VersionFlag, AnswersWithoutWindowOrDatabase) {
  const fs::path home = testing_util::fresh_dir("dw-version-flag");
  for (const char* args : {"--version", "--minimized --version"}) {
    const std::string command = "env -i PATH=/usr/bin:/bin HOME='" + home.string() + "' XDG_DATA_HOME='" +
                                (home / "data").string() + "' '" DAYWEAVER_PROGRAM "' " + args + " 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string answer;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, out)) answer.append(buf, n);
    const int status = ::pclose(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args << ": " << answer;
    EXPECT_EQ(answer, config::app_config().identity.version + "\n") << args;
    EXPECT_TRUE(fs::is_empty(home)) << args << ": the answer left " << fs::directory_iterator(home)->path();
  }
  fs::remove_all(home);
}

// release.sh asks which key the program verifies updates with; a build with
// the placeholder key names none.
TEST(VersionFlag, NamesTheUpdateKeyItTrusts) {
  FILE* out = ::popen("env -i PATH=/usr/bin:/bin '" DAYWEAVER_PROGRAM "' --update-key 2>/dev/null", "r");
  ASSERT_NE(out, nullptr);
  std::string answer;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, out)) answer.append(buf, n);
  const int status = ::pclose(out);
  const std::string key = config::app_config().updater.pubkey;
  if (key == config::kPlaceholderUpdateKey) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(answer, "");
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(answer, key + "\n");
  }
}

}  // namespace
}  // namespace dw::shell
