/*
 * Keeps shared process handles behind one mutex; snapshot copies them, so a caller can use them
 * without the lock and they stay alive meanwhile.
 */
#include "media_tools/process_registry.h"

namespace vidprune {

void ProcessRegistry::add(const std::shared_ptr<Process>& p) {
  std::lock_guard lock(mutex_);
  procs_.insert(p);
}

void ProcessRegistry::remove(const std::shared_ptr<Process>& p) {
  std::lock_guard lock(mutex_);
  procs_.erase(p);
}

std::vector<std::shared_ptr<Process>> ProcessRegistry::snapshot() const {
  std::lock_guard lock(mutex_);
  return {procs_.begin(), procs_.end()};
}

}  // namespace vidprune
