#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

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
