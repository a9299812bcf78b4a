#pragma once
// Independent steps of one job run side by side: a few at a time, and the
// first to fail stops the rest.
#include <cstddef>
#include <functional>
#include <vector>

#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// One step; it watches the flag it is given and ends soon once it is raised.
using ParallelStep = std::function<void(const StopFlag& stop)>;

// Runs the steps in the given order on up to `lanes` threads at once. The
// flag the steps get is raised when `outer` is (if given) or when a step
// throws; then no further step starts, and once every running step has
// ended the first exception is thrown again.
void run_in_parallel(const std::vector<ParallelStep>& steps, const StopFlag* outer, std::size_t lanes);

}  // namespace vidprune
