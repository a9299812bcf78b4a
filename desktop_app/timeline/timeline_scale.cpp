/*
 * Maps between track pixels and frames, where first_ is the fractional frame position at pixel 0
 * and per_frame_ the zoom. Operations that change the view work on a copy and return it; zooming,
 * scrolling, centring and resizing a zoomed view end in clamped(), which keeps the left edge in
 * range. The queries that give frames round to whole ones and bound them to the video.
 */
#include "desktop_app/timeline/timeline_scale.h"

#include <algorithm>
#include <cmath>

namespace vidprune {

TimelineScale TimelineScale::whole(std::int64_t frames, int width) {
  TimelineScale s;
  s.frames_ = std::max<std::int64_t>(0, frames);
  s.width_ = std::max(1, width);
  s.per_frame_ = s.min_per_frame();
  return s;
}

double TimelineScale::min_per_frame() const {
  // 1000 frames in 500 pixels fit at 0.5; 3 frames would fit at 166.7 and stop at 96, leaving part
  // of the track empty.
  const double fit = static_cast<double>(width_) / static_cast<double>(std::max<std::int64_t>(1, frames_));
  return std::min(fit, MAX_PER_FRAME);
}

std::int64_t TimelineScale::frame_at(double x) const {
  if (frames_ <= 0) return -1;
  const double f = std::floor(first_ + x / per_frame_);
  return static_cast<std::int64_t>(std::clamp(f, 0.0, static_cast<double>(frames_ - 1)));
}

std::int64_t TimelineScale::boundary_at(double x) const {
  const double f = std::round(first_ + x / per_frame_);
  return static_cast<std::int64_t>(std::clamp(f, 0.0, static_cast<double>(frames_)));
}

std::int64_t TimelineScale::first_visible() const {
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(first_)), 0, frames_);
}

std::int64_t TimelineScale::end_visible() const {
  const double end = std::ceil(first_ + width_ / per_frame_);
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(end), 0, frames_);
}

TimelineScale TimelineScale::clamped() const {
  TimelineScale s = *this;
  // Negative when the whole video is narrower than the track; the left edge is then pinned to 0.
  const double room = static_cast<double>(frames_) - width_ / per_frame_;
  s.first_ = std::clamp(first_, 0.0, std::max(0.0, room));
  return s;
}

TimelineScale TimelineScale::at_zoom(double per_frame, double anchor) const {
  TimelineScale s = *this;
  // With first_ 100, zoom 2 and anchor 50, position 125 is held: at zoom 4 the new first_ is
  // 112.5.
  const double under = first_ + anchor / per_frame_;
  s.per_frame_ = std::clamp(per_frame, min_per_frame(), MAX_PER_FRAME);
  s.first_ = under - anchor / s.per_frame_;
  return s.clamped();
}

TimelineScale TimelineScale::zoomed(double factor, double anchor) const { return at_zoom(per_frame_ * factor, anchor); }

TimelineScale TimelineScale::scrolled(double dx) const {
  TimelineScale s = *this;
  s.first_ += dx / per_frame_;
  return s.clamped();
}

TimelineScale TimelineScale::following(std::int64_t i) const {
  const double shown = width_ / per_frame_;
  if (i >= first_ && i + 1 <= first_ + shown) return *this;
  TimelineScale s = *this;
  s.first_ = static_cast<double>(i) + 0.5 - shown / 2;
  return s.clamped();
}

TimelineScale TimelineScale::resized(int width) const {
  if (shows_whole()) return whole(frames_, width);
  TimelineScale s = *this;
  s.width_ = std::max(1, width);
  // A wider track may need a higher zoom to stay filled.
  s.per_frame_ = std::max(per_frame_, s.min_per_frame());
  return s.clamped();
}

}  // namespace vidprune
