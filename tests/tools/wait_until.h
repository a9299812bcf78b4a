#pragma once
// Test helper: a wait on an event that sends no signal of its own (a file
// made, a window shown, a child started), looked for again and again. The
// guard only ends a hang; it measures no speed.
#include <chrono>
#include <thread>

namespace vidprune::testing {

// Polls `ready` until it holds; false when the guard ran out first.
template <class Ready>
bool wait_until(Ready ready, std::chrono::steady_clock::duration guard,
                std::chrono::milliseconds interval = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace vidprune::testing
