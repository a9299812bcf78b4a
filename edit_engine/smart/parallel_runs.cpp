#include "edit_engine/smart/parallel_runs.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace vidprune {
namespace {

// Passes a raised outer flag on to the steps' flag until it is destroyed.
// A plain mutex and condition variable: the watcher is made for every call.
class StopRelay {
 public:
  StopRelay(const StopFlag* outer, StopFlag& inner) {
    if (!outer) return;
    thread_ = std::thread([this, outer, &inner] {
      std::unique_lock lock(mutex_);
      while (!ended_changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return ended_; }))
        if (outer->load()) inner = true;
    });
  }
  ~StopRelay() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    ended_changed_.notify_one();
    thread_.join();
  }
  StopRelay(const StopRelay&) = delete;
  StopRelay& operator=(const StopRelay&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_changed_;
  bool ended_ = false;
  std::thread thread_;  // last: starts once the rest is made
};

}  // namespace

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
        if (!first_failure) first_failure = std::current_exception();
        stop = true;
      }
    }
  };

  {
    const StopRelay relay(outer, stop);
    std::vector<std::jthread> threads;  // joined before the relay ends
    for (std::size_t k = 0; k < std::min(lanes, steps.size()); ++k) threads.emplace_back(lane);
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace vidprune
