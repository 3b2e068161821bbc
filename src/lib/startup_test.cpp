#include "lib/startup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace dw {
namespace {

TEST(Startup, MinimizedFlagIsTheExactWholeArgument) {
  const std::pair<std::vector<const char*>, bool> cases[] = {
      {{"dayweaver"}, false},
      {{"dayweaver", "--minimized"}, true},
      {{"dayweaver", "--x", "--minimized", "--y"}, true},
      {{"--minimized"}, true},
      {{"dayweaver", "--minimized=1"}, false},
      {{"dayweaver", "--Minimized"}, false},
      {{"dayweaver", "-minimized"}, false},
      {{"dayweaver", " --minimized"}, false},
  };
  for (const auto& [args, want] : cases)
    EXPECT_EQ(has_minimized_flag(static_cast<int>(args.size()), args.data()), want) << args.back();
}

// The data folder is the owner's alone, also when an older run made it open.
TEST(Startup, DataFolderIsOwnerOnly) {
  namespace fs = std::filesystem;
  auto base = fs::temp_directory_path() / ("dw-setup-" + std::to_string(::getpid()));
  fs::remove_all(base);
  const mode_t old_mask = ::umask(022);
  for (bool existed : {false, true}) {
    SetupOptions options;
    options.data_dir = base / (existed ? "old" : "new") / "com.dayweaver.desktop";
    if (existed) {
      fs::create_directories(options.data_dir);
      fs::permissions(options.data_dir, fs::perms(0755));
    }
    auto state = setup_app_state(options);
    ASSERT_TRUE(state.ok()) << state.error();
    struct stat st {};
    ASSERT_EQ(::stat(options.data_dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << options.data_dir;
    ASSERT_EQ(::stat((options.data_dir / "dayweaver.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  ::umask(old_mask);
  fs::remove_all(base);
}

}  // namespace
}  // namespace dw
