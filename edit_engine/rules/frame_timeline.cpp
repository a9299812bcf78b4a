#include "edit_engine/rules/frame_timeline.h"

#include <algorithm>
#include <cmath>

#include "edit_engine/rules/time_text.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// Instants reach ffmpeg written with six decimals. trim then keeps a frame
// whose timestamp, in the stream's time base, is not below the written
// instant; a frame within half a microsecond below it rounds onto it.
constexpr double same_instant = 0.5e-6;
constexpr double far_future = 1e12;  // seconds; no video gets there
// A rule this close to the end names no frame.
constexpr double end_margin = 0.000001;

// The first frame on the grid of `fps` that starts at or after the instant
// as trim decides it, however many frames the video has.
std::int64_t first_on_grid(double seconds, double fps) {
  if (!(seconds > 0)) return 0;
  seconds = std::min(seconds, far_future);
  const double limit = parse_double(format_fixed(seconds, 6)).value_or(seconds) - same_instant;
  const auto at = [fps](std::int64_t k) { return static_cast<double>(k) / fps; };
  // The product may be off by one unit in the last place: settle on the grid.
  auto k = static_cast<std::int64_t>(std::ceil(limit * fps));
  while (k > 0 && at(k - 1) >= limit) --k;
  while (at(k) < limit) ++k;
  return k;
}

// The first of the ascending starts at or after the instant as trim decides
// it; starts.size() when none is.
std::int64_t first_listed(double seconds, const std::vector<double>& starts) {
  const double limit = parse_double(format_fixed(seconds, 6)).value_or(seconds) - same_instant;
  return std::lower_bound(starts.begin(), starts.end(), limit) - starts.begin();
}

}  // namespace

FrameTimeline FrameTimeline::timestamped(std::vector<double> starts, double end, double duration, double fps) {
  FrameTimeline t;
  t.duration_ = duration;
  if (starts.empty()) return t;
  t.count_ = static_cast<std::int64_t>(starts.size());
  t.first_ = starts.front();
  t.fps_ = fps > 0 && fps < 1e9 ? fps : static_cast<double>(t.count_) / std::max(end - t.first_, 1e-3);
  starts.push_back(std::max(end, starts.back()));
  t.starts_ = std::make_shared<const std::vector<double>>(std::move(starts));
  return t;
}

FrameTimeline FrameTimeline::constant_rate(double fps, double duration, double first,
                                           std::optional<double> picture_end) {
  FrameTimeline t;
  t.duration_ = duration;
  if (!(fps > 0 && fps < 1e9)) return t;
  t.fps_ = fps;
  t.first_ = first > 0 ? first : 0.0;
  t.count_ = first_on_grid(picture_end.value_or(duration) - t.first_, fps);
  return t;
}

double FrameTimeline::start(std::int64_t i) const {
  if (starts_) return (*starts_)[static_cast<std::size_t>(i)];
  return first_ + static_cast<double>(i) / fps_;
}

std::int64_t FrameTimeline::nearest(double t) const {
  if (count_ == 0) return 0;
  if (!starts_) return std::clamp<std::int64_t>(sec_to_frame_idx(t - first_, fps_), 0, count_ - 1);
  // The frame starting at or after t, or the one before when that is nearer.
  const auto& s = *starts_;
  const std::int64_t after = std::lower_bound(s.begin(), s.begin() + count_, t) - s.begin();
  if (after == 0) return 0;
  if (after == count_ || t - s[after - 1] <= s[after] - t) return after - 1;
  return after;
}

std::int64_t FrameTimeline::first_from(double t) const {
  if (starts_) return std::min(first_listed(t, *starts_), count_);
  return std::min(first_on_grid(t - first_, fps_), count_);
}

double FrameTimeline::picture_instant(std::int64_t i) const {
  if (i <= 0) return 0.0;
  return (start(i - 1) + start(i)) / 2;
}

bool FrameTimeline::holds(double t) const { return t >= 0 && t < duration_ - end_margin; }

FrameTimeline FrameTimeline::keeping(std::span<const FrameSpan> kept) const {
  if (starts_) {
    // Each kept frame lasts what it lasted in the source.
    std::vector<double> starts;
    double at = 0.0;
    for (const FrameSpan& s : kept)
      for (std::int64_t i = s.begin; i < s.end; ++i) {
        starts.push_back(at);
        at += start(i + 1) - start(i);
      }
    return timestamped(std::move(starts), at, at, fps_);
  }
  FrameTimeline t;
  t.fps_ = fps_;
  for (const FrameSpan& s : kept) t.count_ += s.end - s.begin;
  t.duration_ = t.start(t.count_);
  return t;
}

std::string frame_outside_message(double t, const FrameTimeline& timeline) {
  return "时间点 " + format_fixed(t, 3) + "s 不在视频内（视频时长 " + format_time(timeline.duration()) +
         "），无法删除该帧。";
}

std::vector<std::int64_t> frames_named(std::span<const double> instants, const FrameTimeline& timeline) {
  std::vector<std::int64_t> frames;
  for (double t : instants) {
    if (!timeline.holds(t)) throw FrameOutsideVideo(frame_outside_message(t, timeline));
    frames.push_back(timeline.nearest(t));
  }
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return frames;
}

std::vector<std::int64_t> frames_after_cut(std::span<const double> instants, const FrameTimeline& source,
                                           std::span<const FrameSpan> kept) {
  std::vector<std::int64_t> moved;
  std::int64_t kept_before = 0;  // kept frames in the spans before `s`
  auto s = kept.begin();
  for (std::int64_t frame : frames_named(instants, source)) {
    for (; s != kept.end() && s->end <= frame; ++s) kept_before += s->end - s->begin;
    if (s == kept.end()) break;
    if (frame >= s->begin) moved.push_back(kept_before + frame - s->begin);
  }
  return moved;
}

}  // namespace vidprune
