#pragma once
// ffmpeg asked to end can hang in its own exit path (seen: a library lock
// held when the signal came). A child asked to end is killed once a grace
// period has passed without its end.
#include <chrono>
#include <memory>
#include <thread>

#include "media_tools/process/process.h"

namespace vidprune {

// How long a child asked to end has before it is killed.
inline constexpr std::chrono::seconds END_GRACE{3};

// Kills the child when END_GRACE has passed; destroying this first (once
// the child has ended) calls it off.
class KillAfter {
 public:
  explicit KillAfter(std::shared_ptr<Process> child);

 private:
  std::jthread waiter_;
};

}  // namespace vidprune
