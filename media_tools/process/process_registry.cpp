#include "media_tools/process/process_registry.h"

#include <utility>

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

RegisteredChild::RegisteredChild(const StopReach& reach, std::shared_ptr<Process> child)
    : registry_(reach.registry), child_(std::move(child)) {
  if (registry_) {
    try {
      registry_->add(child_);
    } catch (...) {
    }
  }
  // After the registration: a stop from now on finds the child in the
  // registry, one from before is seen here.
  if (reach.stop && reach.stop->load()) child_->terminate();
}

RegisteredChild::~RegisteredChild() {
  if (!registry_) return;
  try {
    registry_->remove(child_);
  } catch (...) {
  }
}

}  // namespace vidprune
