#pragma once
// Where the frames of a video lie on the timeline's track at its zoom: the
// one mapping between a pixel and a frame of the frame timeline, at every
// zoom from the whole video in the track's width down to MAX_PER_FRAME
// pixels a frame. Frame i covers the pixels from x_of(i) to x_of(i + 1); its
// start, a boundary between two frames, is where every drawn edge lands.
// Plain values; no Qt.
#include <cstdint>

namespace vidprune {

class TimelineScale {
 public:
  // Frame-level zoom: a frame as wide as a filmstrip thumbnail.
  static constexpr double MAX_PER_FRAME = 96.0;

  TimelineScale() = default;
  // The whole video of `frames` frames in `width` pixels.
  static TimelineScale whole(std::int64_t frames, int width);

  std::int64_t frames() const { return frames_; }
  int width() const { return width_; }
  // The frame position (fractional) at the track's left edge.
  double first() const { return first_; }
  double per_frame() const { return per_frame_; }
  // The zoom that shows the whole video, the least there is.
  double min_per_frame() const;
  bool shows_whole() const { return per_frame_ <= min_per_frame(); }

  // The frame drawn at pixel x (clamped to the video); -1 without frames.
  std::int64_t frame_at(double x) const;
  // The frame boundary nearest pixel x, 0 to frames() (frames() is where
  // the last frame ends).
  std::int64_t boundary_at(double x) const;
  // The pixel where frame position f (a boundary, or a frame's start) lies.
  double x_of(double f) const { return (f - first_) * per_frame_; }

  // The frames at least partly in view: [first_visible, end_visible).
  std::int64_t first_visible() const;
  std::int64_t end_visible() const;

  // Zoomed by `factor` (clamped to the zoom's limits), the frame position
  // under pixel `anchor` staying where it is, as far as the video's ends
  // allow.
  TimelineScale zoomed(double factor, double anchor) const;
  // At `per_frame` pixels a frame, the same anchoring.
  TimelineScale at_zoom(double per_frame, double anchor) const;
  // Moved by dx pixels (positive: later frames come into view).
  TimelineScale scrolled(double dx) const;
  // With frame `i` wholly in view: unchanged when it is, otherwise moved so
  // that it sits in the middle of the track.
  TimelineScale following(std::int64_t i) const;
  // Another track width, keeping the left edge (and the whole video in view
  // when it was).
  TimelineScale resized(int width) const;

  bool operator==(const TimelineScale&) const = default;

 private:
  // first_ kept within the video: never before frame 0, never so far that
  // the track ends past the last frame.
  TimelineScale clamped() const;

  std::int64_t frames_ = 0;
  int width_ = 0;
  double first_ = 0.0;
  double per_frame_ = 1.0;
};

}  // namespace vidprune
