#pragma once
// The set of running ffmpeg processes that a stop terminates. One mutex guards
// the set and is held only for the set operation itself.
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "media_tools/process/process.h"

namespace vidprune {

class ProcessRegistry {
 public:
  void add(const std::shared_ptr<Process>& p);
  void remove(const std::shared_ptr<Process>& p);  // absent: no error
  std::vector<std::shared_ptr<Process>> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::shared_ptr<Process>> procs_;
};

// Keeps a running child in the reach's registry for the life of the object,
// so that a stop terminates it; a stop raised before it was registered
// terminates it at once. Failures of the registry are ignored.
class RegisteredChild {
 public:
  RegisteredChild(const StopReach& reach, std::shared_ptr<Process> child);
  ~RegisteredChild();
  RegisteredChild(const RegisteredChild&) = delete;
  RegisteredChild& operator=(const RegisteredChild&) = delete;

 private:
  ProcessRegistry* registry_;
  std::shared_ptr<Process> child_;
};

}  // namespace vidprune
