#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace dw::platform {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("dw-lock-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

TEST(InstanceLock, OneHolderAtATime) {
  TempDir dir;
  const fs::path file = dir.path / "dayweaver.lock";
  InstanceLock first = take_instance_lock(file);
  ASSERT_EQ(first.state, InstanceLock::Held) << first.error;
  // A second open of the same file is another holder, as a second process is.
  EXPECT_EQ(take_instance_lock(file).state, InstanceLock::HeldElsewhere);
  // A restarted program (exec) must find the lock free again.
  EXPECT_NE(::fcntl(first.fd, F_GETFD) & FD_CLOEXEC, 0);
  release_instance_lock(first);
  InstanceLock again = take_instance_lock(file);
  EXPECT_EQ(again.state, InstanceLock::Held);
  release_instance_lock(again);

  InstanceLock nowhere = take_instance_lock(dir.path / "missing" / "dayweaver.lock");
  EXPECT_EQ(nowhere.state, InstanceLock::Unavailable);
  EXPECT_NE(nowhere.error.find("missing"), std::string::npos) << nowhere.error;
}

// The lock does not hang on the lock file: one renamed over (a backup the
// user pointed at it) or removed while the first copy runs keeps a second
// copy out all the same; so does a holder of the file alone (an earlier
// release). A link in the file's place leaves the folder's lock to decide.
TEST(InstanceLock, AReplacedOrRemovedLockFileStillKeepsASecondCopyOut) {
  TempDir dir;
  const fs::path file = dir.path / "dayweaver.lock";
  InstanceLock first = take_instance_lock(file);
  ASSERT_EQ(first.state, InstanceLock::Held) << first.error;
  {
    std::ofstream(dir.path / "copy.db") << "SQLite format 3";
  }
  fs::rename(dir.path / "copy.db", file);
  EXPECT_EQ(take_instance_lock(file).state, InstanceLock::HeldElsewhere);
  fs::remove(file);
  EXPECT_EQ(take_instance_lock(file).state, InstanceLock::HeldElsewhere);
  release_instance_lock(first);

  // Only the file held, as an earlier release holds it.
  const int old = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(old, 0);
  ASSERT_EQ(::flock(old, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(take_instance_lock(file).state, InstanceLock::HeldElsewhere);
  ::close(old);

  fs::remove(file);
  fs::create_symlink(dir.path / "elsewhere", file);
  InstanceLock linked = take_instance_lock(file);
  EXPECT_EQ(linked.state, InstanceLock::Held) << linked.error;
  EXPECT_EQ(take_instance_lock(file).state, InstanceLock::HeldElsewhere);
  EXPECT_FALSE(fs::exists(dir.path / "elsewhere")) << "the link is not followed";
  release_instance_lock(linked);
}

// A holder killed with SIGKILL runs no clean-up of its own: the next start
// takes the lock at once all the same.
TEST(InstanceLock, KilledHolderFreesItAtOnce) {
  TempDir dir;
  const fs::path file = dir.path / "dayweaver.lock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls after fork in a threaded test program.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
    char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  EXPECT_EQ(take_instance_lock(file).state, InstanceLock::HeldElsewhere);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  InstanceLock next = take_instance_lock(file);
  EXPECT_EQ(next.state, InstanceLock::Held) << next.error;
  release_instance_lock(next);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace dw::platform
