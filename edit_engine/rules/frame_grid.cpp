/*
 * Turns cuts into runs of kept frames by sweeping forward with a cursor, `from`, the first frame
 * not yet decided. A cut closes the run before it and moves the cursor past itself, so both sweeps
 * rely on ascending input. The runs can then be turned back into instants on the same timeline.
 */
#include "edit_engine/rules/frame_grid.h"

#include <algorithm>

namespace vidprune {

std::vector<FrameSpan> kept_spans_for_ranges(std::span<const TimeRange> cut, const FrameTimeline& frames) {
  std::vector<FrameSpan> kept;
  std::int64_t from = 0;
  auto keep_until = [&](std::int64_t to) {
    to = std::min(to, frames.count());
    if (to <= from) return;
    // A range that holds no frame start leaves its neighbours one run.
    if (!kept.empty() && kept.back().end == from) kept.back().end = to;
    else kept.push_back({from, to});
  };
  for (const TimeRange& r : cut) {
    keep_until(frames.first_from(r.start));
    from = std::max(from, frames.first_from(r.end));
  }
  keep_until(frames.count());
  return kept;
}

std::vector<FrameSpan> kept_spans_for_drops(std::span<const std::int64_t> drops, std::int64_t frames) {
  std::vector<FrameSpan> kept;
  std::int64_t from = 0;
  for (std::int64_t d : drops) {
    // A repeated index is below `from` by now and is skipped: drops 2, 2, 5 of 8 frames leave [0,
    // 2), [3, 5), [6, 8).
    if (d < from || d >= frames) continue;
    if (d > from) kept.push_back({from, d});
    from = d + 1;
  }
  if (frames > from) kept.push_back({from, frames});
  return kept;
}

std::vector<TimeRange> span_times(std::span<const FrameSpan> spans, const FrameTimeline& frames) {
  std::vector<TimeRange> times;
  times.reserve(spans.size());
  for (const FrameSpan& s : spans) times.push_back({frames.start(s.begin), frames.start(s.end)});
  return times;
}

}  // namespace vidprune
