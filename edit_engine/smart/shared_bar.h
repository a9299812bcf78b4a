#pragma once
// One progress bar over runs that go one after another or side by side.
#include <cstddef>
#include <mutex>
#include <vector>

#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// The bar across all runs, some of them side by side: each run fills its
// share, and the bar shows the sum. Every share is taken before the first
// run starts.
class SharedBar {
 public:
  explicit SharedBar(const ProgressFn& outer) : outer_(outer) {}

  // The progress callback of a run worth `weight`.
  ProgressFn share(double weight);

 private:
  struct Share {
    double weight;
    double done;  // 0..1
  };
  const ProgressFn& outer_;
  std::mutex mutex_;
  std::vector<Share> shares_;
  double total_ = 0.0;
  double done_ = 0.0;     // the weights done
  std::size_t full_ = 0;  // shares done
};

}  // namespace vidprune
