/*
 * Runs the steps on up to `lanes` threads, each taking the next index until none is left or a stop
 * is set. A failing step or the outer flag sets the one stop flag that all steps are given.
 */
#include "edit_engine/parallel_runs.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace vidprune {

void run_in_parallel(const std::vector<ParallelStep>& steps, const StopFlag* outer, std::size_t lanes) {
  StopFlag stop{false};
  std::mutex mutex;
  std::exception_ptr first_failure;
  std::size_t next = 0;

  const auto lane = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        std::lock_guard lock(mutex);
        if (next == steps.size() || stop.load()) return;
        i = next++;
      }
      try {
        steps[i](stop);
      } catch (...) {
        std::lock_guard lock(mutex);
        // Steps that throw because of the stop this failure causes must not replace it.
        if (!first_failure) first_failure = std::current_exception();
        stop = true;
      }
    }
  };

  {
    // Passes an outer stop on; the steps poll only the flag they were given.
    std::jthread watcher([&](std::stop_token running) {
      std::mutex wait_mutex;
      std::unique_lock wait_lock(wait_mutex);
      while (!running.stop_requested()) {
        if (outer && outer->load()) stop = true;
        // Ends after 20 ms, or at once when the jthread's destructor requests a stop.
        std::condition_variable_any().wait_for(wait_lock, running, std::chrono::milliseconds(20), [] { return false; });
      }
    });
    std::vector<std::jthread> threads;  // joined before the watcher
    for (std::size_t k = 0; k < std::min(lanes, steps.size()); ++k) threads.emplace_back(lane);
  }
  // Reached with all threads joined. An outer stop alone raises nothing: unless a step throws, the
  // call returns normally with steps left out.
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace vidprune
