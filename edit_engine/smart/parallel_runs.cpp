/*
 * Lanes take steps off a shared counter under a mutex; the first exception is kept, stops the
 * others and is rethrown after joining.
 */
#include "edit_engine/smart/parallel_runs.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

namespace vidprune {

void run_in_parallel(const std::vector<ParallelStep>& steps, const CancelToken* outer, std::size_t lanes) {
  CancelToken stop;
  std::mutex mutex;
  std::exception_ptr first_failure;
  std::size_t next = 0;

  const auto lane = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        std::lock_guard lock(mutex);
        if (next == steps.size() || stop.cancelled()) return;
        i = next++;
      }
      try {
        steps[i](stop);
      } catch (...) {
        {
          std::lock_guard lock(mutex);
          // Stored before the cancel below, so that errors the stop provokes in other steps come
          // later and are dropped.
          if (!first_failure) first_failure = std::current_exception();
        }
        stop.cancel();
      }
    }
  };

  // Ended before the steps' token goes.
  const CancelToken::Subscription relay =
      outer ? outer->on_cancel([&stop](EndRequest request) { request == EndRequest::Kill ? stop.kill() : stop.cancel(); })
            : CancelToken::Subscription();
  {
    // Leaving this block joins the threads, so first_failure is read below without the lock.
    std::vector<std::jthread> threads;
    for (std::size_t k = 0; k < std::min(lanes, steps.size()); ++k) threads.emplace_back(lane);
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace vidprune
