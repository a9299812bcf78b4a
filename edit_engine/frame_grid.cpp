#include "edit_engine/frame_grid.h"

#include <cmath>
#include <algorithm>
#include <limits>

namespace vidprune {

namespace {

// Instants are written to tools with six decimals; two instants closer than
// half of that unit are one.
constexpr double same_instant = 0.5e-6;

}  // namespace

double frame_time(std::int64_t index, double fps) { return static_cast<double>(index) / fps; }

std::int64_t first_frame_from(double seconds, double fps) {
  if (!(seconds > 0)) return 0;
  const double limit = seconds - same_instant;
  const double guess = std::ceil(limit * fps);
  if (guess >= static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2))
    return std::numeric_limits<std::int64_t>::max() / 2;
  // The product may be off by one unit in the last place: settle on the grid.
  auto k = static_cast<std::int64_t>(guess);
  while (k > 0 && frame_time(k - 1, fps) >= limit) --k;
  while (frame_time(k, fps) < limit) ++k;
  return k;
}

std::int64_t frame_count(double duration, double fps) { return first_frame_from(duration, fps); }

std::vector<FrameSpan> kept_spans_for_ranges(std::span<const TimeRange> cut, double fps,
                                             std::int64_t frames) {
  std::vector<FrameSpan> kept;
  std::int64_t from = 0;
  auto keep_until = [&](std::int64_t to) {
    to = std::min(to, frames);
    if (to <= from) return;
    // A range that holds no frame start leaves its neighbours one run.
    if (!kept.empty() && kept.back().end == from) kept.back().end = to;
    else kept.push_back({from, to});
  };
  for (const TimeRange& r : cut) {
    keep_until(first_frame_from(r.start, fps));
    from = std::max(from, first_frame_from(r.end, fps));
  }
  keep_until(frames);
  return kept;
}

std::vector<FrameSpan> kept_spans_for_drops(std::span<const std::int64_t> drops, std::int64_t frames) {
  std::vector<FrameSpan> kept;
  std::int64_t from = 0;
  for (std::int64_t d : drops) {
    if (d < from || d >= frames) continue;
    if (d > from) kept.push_back({from, d});
    from = d + 1;
  }
  if (frames > from) kept.push_back({from, frames});
  return kept;
}

std::vector<TimeRange> span_times(std::span<const FrameSpan> spans, double fps) {
  std::vector<TimeRange> times;
  times.reserve(spans.size());
  for (const FrameSpan& s : spans) times.push_back({frame_time(s.begin, fps), frame_time(s.end, fps)});
  return times;
}

}  // namespace vidprune
