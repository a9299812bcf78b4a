#include "edit_engine/rules/frame_grid.h"

#include <algorithm>
#include <cmath>

#include "media_tools/text/text.h"

namespace vidprune {

namespace {

// Instants reach ffmpeg written with six decimals. trim then keeps a frame
// whose timestamp, in the stream's time base, is not below the written
// instant; a frame within half a microsecond below it rounds onto it.
constexpr double same_instant = 0.5e-6;
constexpr double far_future = 1e12;  // seconds; no video gets there

}  // namespace

double frame_time(std::int64_t index, double fps) { return static_cast<double>(index) / fps; }

std::int64_t first_frame_from(double seconds, double fps) {
  if (!(seconds > 0)) return 0;
  seconds = std::min(seconds, far_future);
  const double limit = std::stod(format_fixed(seconds, 6)) - same_instant;
  const double guess = std::ceil(limit * fps);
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
