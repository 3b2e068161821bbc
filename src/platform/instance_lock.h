// One running copy per data folder. The copy that holds an exclusive lock on
// a file in the folder is the running one. The kernel drops the lock with the
// holder's last descriptor, so a crash or a SIGKILL never leaves the folder
// locked; the descriptor closes on exec, so a restarted program takes it anew.
#pragma once

#include <filesystem>
#include <string>

namespace dw::platform {

struct InstanceLock {
  enum State {
    Held,           // this process holds the lock until it ends
    HeldElsewhere,  // another running copy holds it
    Unavailable,    // the file cannot be opened or locked (error says why)
  };
  State state = Unavailable;
  int fd = -1;
  std::string error;
};

// Tries once, without waiting, to take the lock on `file` (created with mode
// 0600 when missing; its folder must exist).
InstanceLock take_instance_lock(const std::filesystem::path& file);

// Gives the lock up (the process ending does the same).
void release_instance_lock(InstanceLock& lock);

}  // namespace dw::platform
