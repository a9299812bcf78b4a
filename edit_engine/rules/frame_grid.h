#pragma once
// The frame grid of a constant-rate video: frame k starts at k / fps. Deletion
// rules become runs of kept frame indices on this grid, so that picture and
// sound can be cut at the same instants. Pure functions; safe from any thread.
#include <cstdint>
#include <span>
#include <vector>

#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

// A half-open run [begin, end) of frame indices that are kept.
struct FrameSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  bool operator==(const FrameSpan&) const = default;
};

// Whether a probed frame rate spans a grid to cut along (a stream without an
// average rate probes as 0).
inline bool has_frame_grid(double fps) { return fps > 0 && fps < 1e9; }

// The instant at which frame `index` starts. Expects fps > 0.
double frame_time(std::int64_t index, double fps);

// The first frame that starts at or after the instant as ffmpeg's trim
// decides it: the instant is written to the microsecond, and a frame that
// starts within half a microsecond below that counts as starting there.
// Expects 0 < fps < 1e9.
std::int64_t first_frame_from(double seconds, double fps);

// How many frames start before the end of a video of that duration.
std::int64_t frame_count(double duration, double fps);

// The frames left after cutting the deletion ranges (as normalize_ranges
// returns them) out of `frames` frames: a range removes exactly the frames
// that start inside it, the frames trim would drop. Empty runs are left out,
// so the result is empty when no frame is left.
std::vector<FrameSpan> kept_spans_for_ranges(std::span<const TimeRange> cut, double fps,
                                             std::int64_t frames);

// The frames left after dropping the given indices (ascending, distinct;
// indices outside [0, frames) are ignored).
std::vector<FrameSpan> kept_spans_for_drops(std::span<const std::int64_t> drops, std::int64_t frames);

// The stretches of time the kept runs cover, from the start of their first
// frame to the start of the frame after their last.
std::vector<TimeRange> span_times(std::span<const FrameSpan> spans, double fps);

}  // namespace vidprune
