#pragma once
// Deletion rules as runs of kept frames of a video's timeline, so that
// picture and sound can be cut at the same instants. Pure functions; safe
// from any thread.
#include <cstdint>
#include <span>
#include <vector>

#include "edit_engine/rules/frame_timeline.h"
#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

// The frames left after cutting the deletion ranges (as normalize_ranges
// returns them) out of the video: a range removes exactly the frames that
// start inside it, the frames trim would drop. Empty runs are left out, so
// the result is empty when no frame is left. Expects a grid.
std::vector<FrameSpan> kept_spans_for_ranges(std::span<const TimeRange> cut, const FrameTimeline& frames);

// The frames left after dropping the given indices (ascending, distinct;
// indices outside [0, frames) are ignored).
std::vector<FrameSpan> kept_spans_for_drops(std::span<const std::int64_t> drops, std::int64_t frames);

// The stretches of time the kept runs cover, from the start of their first
// frame to the start of the frame after their last.
std::vector<TimeRange> span_times(std::span<const FrameSpan> spans, const FrameTimeline& frames);

}  // namespace vidprune
