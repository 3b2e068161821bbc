// One running copy per data folder. The copy that holds an exclusive lock on
// the folder itself (and on the lock file in it, which earlier releases
// lock) is the running one. The folder cannot be replaced by renaming a file
// over it, so a lock file that was removed or replaced while a copy runs
// still keeps a second copy out. The kernel drops the locks with the holder's
// last descriptors, so a crash or a SIGKILL never leaves the folder locked;
// the descriptors close on exec, so a restarted program takes them anew.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dw::platform {

// The lock file's name in the data folder.
inline constexpr std::string_view kInstanceLockName = "dayweaver.lock";

struct InstanceLock {
  enum State {
    Held,           // this process holds the lock until it ends
    HeldElsewhere,  // another running copy holds it
    Unavailable,    // the folder cannot be opened or locked (error says why)
  };
  State state = Unavailable;
  int fd = -1;      // the lock file
  int dir_fd = -1;  // the folder that holds it
  std::string error;
};

// Tries once, without waiting, to take the lock on the folder of `file` and
// on `file` (created with mode 0600 when missing; its folder must exist).
// The folder's lock decides; a lock file that cannot be opened (a link or a
// folder put in its place) leaves the folder's lock held all the same.
InstanceLock take_instance_lock(const std::filesystem::path& file);

// Gives the lock up (the process ending does the same).
void release_instance_lock(InstanceLock& lock);

}  // namespace dw::platform
