/*
 * Runs the grace period on a thread of its own and kills the child at its end.
 */
#include "media_tools/process/kill_after.h"

#include <condition_variable>
#include <mutex>

namespace vidprune {

KillAfter::KillAfter(std::shared_ptr<Process> child)
    : waiter_([child = std::move(child)](std::stop_token waiting) {
        std::mutex mutex;
        std::unique_lock lock(mutex);
        // The predicate stays false, so only the timeout or a stop request ends this.
        std::condition_variable_any().wait_for(lock, waiting, END_GRACE, [] { return false; });
        if (!waiting.stop_requested()) child->kill();
      }) {}

}  // namespace vidprune
