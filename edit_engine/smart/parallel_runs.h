#pragma once
// Independent steps of one job run side by side: a few at a time, and the
// first to fail stops the rest.
#include <cstddef>
#include <functional>
#include <vector>

#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// One step; it hands the token it is given on to what it runs, and ends
// soon once the token is cancelled.
using ParallelStep = std::function<void(const CancelToken& stop)>;

// Runs the steps in the given order on up to `lanes` threads at once. The
// steps' own token is cancelled when `outer` is (if given; a kill request
// is passed on too) or when a step throws; then no further step starts,
// and once every running step has ended the first exception is thrown
// again.
void run_in_parallel(const std::vector<ParallelStep>& steps, const CancelToken* outer, std::size_t lanes);

}  // namespace vidprune
