// Steps run side by side: never more than the lanes allow, every step once,
// and the first failure (or an outer stop) stops the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "edit_engine/smart/parallel_runs.h"

namespace vidprune {
namespace {

using namespace std::chrono_literals;

// The hang guard of a wait for an event: never reached when the code under
// test works.
constexpr auto HANG_GUARD = 60s;

// What a step saw of its token: the requests, in order, as they came.
class SeenRequests {
 public:
  void add(EndRequest r) {
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(r);
    }
    changed_.notify_all();
  }
  // Waits until `n` requests came (or the hang guard passed); those seen.
  std::vector<EndRequest> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, HANG_GUARD, [&] { return seen_.size() >= n; });
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<EndRequest> seen_;
};

TEST(ParallelRuns, EveryStepRunsOnceAndNoMoreThanTheLanesAtOnce) {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0, most = 0, done = 0;
  std::vector<ParallelStep> steps(9, [&](const CancelToken&) {
    std::unique_lock lock(mutex);
    most = std::max(most, ++running);
    changed.notify_all();
    // The first steps wait for each other, so all lanes are seen busy.
    changed.wait_for(lock, HANG_GUARD, [&] { return most >= 3; });
    --running;
    ++done;
  });
  run_in_parallel(steps, nullptr, 3);
  EXPECT_EQ(done, 9);
  EXPECT_EQ(most, 3);
}

TEST(ParallelRuns, TheFirstFailureStopsTheOthersAndIsThrownAgain) {
  SeenRequests sibling;
  std::atomic<int> started{0};
  std::vector<ParallelStep> steps = {
      [&](const CancelToken& stop) {
        ++started;
        const auto s = stop.on_cancel([&](EndRequest r) { sibling.add(r); });
        sibling.wait_for(1);
      },
      [&](const CancelToken&) {
        ++started;
        throw std::runtime_error("first");
      },
  };
  // Steps after a failure do not start.
  for (int i = 0; i < 3; ++i) steps.push_back([&](const CancelToken&) { ++started; });
  try {
    run_in_parallel(steps, nullptr, 2);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  EXPECT_EQ(sibling.wait_for(1), std::vector{EndRequest::Ask});
  EXPECT_EQ(started, 2);
}

// The outer token's hook passes the stop on, at once and without a thread
// of its own, and then the kill request too.
TEST(ParallelRuns, AnOuterStopAndKillReachTheSteps) {
  CancelToken outer;
  SeenRequests step;
  std::promise<void> subscribed;
  auto run = std::async(std::launch::async, [&] {
    run_in_parallel({[&](const CancelToken& stop) {
                      const auto s = stop.on_cancel([&](EndRequest r) { step.add(r); });
                      subscribed.set_value();
                      step.wait_for(2);
                    }},
                    &outer, 1);
  });
  subscribed.get_future().wait();
  outer.cancel();
  EXPECT_EQ(step.wait_for(1), std::vector{EndRequest::Ask});
  outer.kill();
  ASSERT_EQ(run.wait_for(HANG_GUARD), std::future_status::ready);
  run.get();
  EXPECT_EQ(step.wait_for(2), (std::vector{EndRequest::Ask, EndRequest::Kill}));
  EXPECT_EQ(outer.subscribed(), 0u);
}

TEST(ParallelRuns, AStopRaisedBeforehandStartsNoStep) {
  CancelToken outer;
  outer.cancel();
  int started = 0;
  run_in_parallel(std::vector<ParallelStep>(3, [&](const CancelToken&) { ++started; }), &outer, 2);
  EXPECT_EQ(started, 0);
}

}  // namespace
}  // namespace vidprune
