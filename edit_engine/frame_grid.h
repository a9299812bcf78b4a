#pragma once
// Frames of a video by index.
#include <cstdint>

namespace vidprune {

// A half-open run [begin, end) of frame indices that are kept.
struct FrameSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
};

}  // namespace vidprune
