#pragma once
// A lock file that marks what a live run owns (a part file, a scratch
// folder) beside it. The run holds the lock for as long as the thing
// exists; the operating system lets go of it when the run ends however it
// ends, so a later run can tell a dead run's leftovers from a live run's
// work and removes only the former. On POSIX an flock on the file, on
// Windows the file held open with no sharing and removed on close.
#include <cstdint>
#include <functional>
#include <string>

namespace vidprune {

class OwnerLock {
 public:
  // Creates the lock file at the UTF-8 path and holds it. Throws
  // std::runtime_error with the system's reason when it cannot.
  explicit OwnerLock(std::string path);
  // Removes the lock file and lets go of it.
  ~OwnerLock();
  OwnerLock(const OwnerLock&) = delete;
  OwnerLock& operator=(const OwnerLock&) = delete;

 private:
  std::string path_;
  std::intptr_t handle_;  // a descriptor, or a Windows handle
};

// When no live run holds the lock file at the path: calls `remove_owned`
// (which must not throw) while holding it, then removes the lock file, and
// returns true. False, touching nothing, when a live run holds it or it is
// not there.
bool remove_if_abandoned(const std::string& lock_path, const std::function<void()>& remove_owned);

}  // namespace vidprune
