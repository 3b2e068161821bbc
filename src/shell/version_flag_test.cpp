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
    const testing_util::Outcome r = testing_util::run_shell(command);
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << args << ": " << r.output;
    EXPECT_EQ(r.output, config::app_config().identity.version + "\n") << args;
    EXPECT_TRUE(fs::is_empty(home)) << args << ": the answer left " << fs::directory_iterator(home)->path();
  }
  fs::remove_all(home);
}

// release.sh asks which key the program verifies updates with; a build with
// the placeholder key names none.
TEST(VersionFlag, NamesTheUpdateKeyItTrusts) {
  const testing_util::Outcome r =
      testing_util::run_shell("env -i PATH=/usr/bin:/bin '" DAYWEAVER_PROGRAM "' --update-key 2>/dev/null");
  const std::string& answer = r.output;
  const int status = r.status;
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
