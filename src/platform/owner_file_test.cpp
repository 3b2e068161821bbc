#include "platform/owner_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace dw::platform {
namespace {

namespace fs = std::filesystem;

class OwnerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("owner-file-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  static unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
  }
  fs::path root_;
};

TEST_F(OwnerFile, WrittenForTheOwnerAloneReplacedWholeAndRemoved) {
  const fs::path file = root_ / "config" / "dayweaver" / "session-token";
  ASSERT_TRUE(write_owner_file(file, "first").ok());
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
  EXPECT_EQ(read_owner_file(file), "first");
  ASSERT_TRUE(write_owner_file(file, "second").ok());
  EXPECT_EQ(read_owner_file(file), "second");
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
  ASSERT_TRUE(remove_owner_file(file).ok());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(read_owner_file(file), std::nullopt);
  EXPECT_TRUE(remove_owner_file(file).ok());
}

TEST_F(OwnerFile, FilesAndFoldersOthersCanReachAreNotUsed) {
  // A file others may read is not trusted to hold a secret.
  const fs::path open_file = root_ / "open";
  std::ofstream(open_file) << "leaked";
  ::chmod(open_file.c_str(), 0644);
  EXPECT_EQ(read_owner_file(open_file), std::nullopt);
  // Nor a folder others may write into.
  const fs::path shared = root_ / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 0777);
  auto st = write_owner_file(shared / "session-token", "x");
  EXPECT_FALSE(st.ok());
  EXPECT_FALSE(fs::exists(shared / "session-token"));
  // A link in the file's place is not followed.
  const fs::path target = root_ / "target";
  std::ofstream(target) << "t";
  ::chmod(target.c_str(), 0600);
  fs::create_symlink(target, root_ / "link");
  EXPECT_EQ(read_owner_file(root_ / "link"), std::nullopt);
}

}  // namespace
}  // namespace dw::platform
