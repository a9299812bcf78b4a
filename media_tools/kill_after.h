#pragma once
// ffmpeg asked to end can hang in its own exit path (seen: a library lock
// held when the signal came). A child asked to end is killed once a grace
// period has passed without its end.
#include <chrono>
#include <memory>
#include <thread>

#include "media_tools/process.h"

namespace vidprune {

// Kills the child when the grace period has passed; destroying this first
// (once the child has ended) calls it off.
class KillAfter {
 public:
  KillAfter(std::shared_ptr<Process> child, std::chrono::milliseconds grace);

 private:
  std::jthread waiter_;
};

}  // namespace vidprune
