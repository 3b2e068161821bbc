#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dw::platform {

InstanceLock take_instance_lock(const std::filesystem::path& file) {
  InstanceLock lock;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    lock.error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return lock;
  }
  // flock, not fcntl: its lock belongs to this open file, so closing some
  // other descriptor of the same file elsewhere in the process cannot drop it.
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    lock.state = InstanceLock::Held;
    lock.fd = fd;
    return lock;
  }
  const int e = errno;
  ::close(fd);
  if (e == EWOULDBLOCK) {
    lock.state = InstanceLock::HeldElsewhere;
  } else {
    lock.error = "cannot lock " + file.string() + ": " + std::strerror(e);
  }
  return lock;
}

void release_instance_lock(InstanceLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);
  lock.fd = -1;
  lock.state = InstanceLock::Unavailable;
}

}  // namespace dw::platform
