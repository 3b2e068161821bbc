#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dw::platform {
namespace {

// flock, not fcntl: its lock belongs to this open file, so closing some
// other descriptor of the same file elsewhere in the process cannot drop it.
// Answers 0 or the errno of the failure.
int lock_now(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

}  // namespace

InstanceLock take_instance_lock(const std::filesystem::path& file) {
  InstanceLock lock;
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    lock.error = "cannot open " + folder.string() + ": " + std::strerror(errno);
    return lock;
  }
  if (const int e = lock_now(dir_fd); e != 0) {
    ::close(dir_fd);
    if (e == EWOULDBLOCK)
      lock.state = InstanceLock::HeldElsewhere;
    else
      lock.error = "cannot lock " + folder.string() + ": " + std::strerror(e);
    return lock;
  }
  // The file too, for a copy of an earlier release that locks only the file.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    if (lock_now(fd) == EWOULDBLOCK) {
      ::close(fd);
      ::close(dir_fd);
      lock.state = InstanceLock::HeldElsewhere;
      return lock;
    }
    lock.fd = fd;
  }
  lock.dir_fd = dir_fd;
  lock.state = InstanceLock::Held;
  return lock;
}

void release_instance_lock(InstanceLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);
  if (lock.dir_fd >= 0) ::close(lock.dir_fd);
  lock.fd = -1;
  lock.dir_fd = -1;
  lock.state = InstanceLock::Unavailable;
}

}  // namespace dw::platform
