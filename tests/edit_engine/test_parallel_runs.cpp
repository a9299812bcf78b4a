// Steps run side by side: never more than the lanes allow, every step once,
// and the first failure (or an outer stop) stops the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "edit_engine/smart/parallel_runs.h"

namespace vidprune {
namespace {

using namespace std::chrono_literals;

// Waits until the flag is raised or a second has passed; true when raised.
bool raised_within_a_second(const StopFlag& stop) {
  const auto until = std::chrono::steady_clock::now() + 1s;
  while (!stop.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  return stop.load();
}

TEST(ParallelRuns, EveryStepRunsOnceAndNoMoreThanTheLanesAtOnce) {
  std::atomic<int> running{0}, most{0}, done{0};
  std::vector<ParallelStep> steps(9, [&](const StopFlag&) {
    const int now = ++running;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    // The first steps wait for each other, so all lanes are seen busy.
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (most.load() < 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    --running;
    ++done;
  });
  run_in_parallel(steps, nullptr, 3);
  EXPECT_EQ(done, 9);
  EXPECT_EQ(most, 3);
}

TEST(ParallelRuns, TheFirstFailureStopsTheOthersAndIsThrownAgain) {
  std::atomic<bool> sibling_saw_stop{false};
  std::atomic<int> started{0};
  std::vector<ParallelStep> steps = {
      [&](const StopFlag& stop) {
        ++started;
        sibling_saw_stop = raised_within_a_second(stop);
      },
      [&](const StopFlag&) {
        ++started;
        throw std::runtime_error("first");
      },
  };
  // Steps after a failure do not start.
  for (int i = 0; i < 3; ++i) steps.push_back([&](const StopFlag&) { ++started; });
  try {
    run_in_parallel(steps, nullptr, 2);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  EXPECT_TRUE(sibling_saw_stop);
  EXPECT_EQ(started, 2);
}

TEST(ParallelRuns, AnOuterStopReachesTheSteps) {
  StopFlag outer{false};
  std::atomic<bool> saw_stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    outer = true;
  });
  run_in_parallel({[&](const StopFlag& stop) { saw_stop = raised_within_a_second(stop); }}, &outer, 1);
  stopper.join();
  EXPECT_TRUE(saw_stop);
}

}  // namespace
}  // namespace vidprune
