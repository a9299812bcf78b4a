#pragma once
// Where each frame of a video starts: the one mapping between instants and
// frames. The jobs, smart rendering, the CLI and the desktop program (its
// steps, slider, time field, rule lists and the instant it asks the preview
// for) all go through it, so that the frame a rule names is the frame the
// preview shows and the frame the job deletes. Immutable; safe from any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vidprune {

// A half-open run [begin, end) of frame indices.
struct FrameSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  bool operator==(const FrameSpan&) const = default;
};

class FrameTimeline {
 public:
  // Nothing known of the frames: no grid to cut along, no frame.
  FrameTimeline() = default;

  // Frames evenly spaced at `fps` from `first` (where the picture starts on
  // the file's timeline), as many as start before `picture_end` (the
  // duration when not given) in a video of that duration. A rate outside
  // (0, 1e9) (a stream without an average rate probes as 0) gives a timeline
  // without a grid.
  static FrameTimeline constant_rate(double fps, double duration, double first = 0.0,
                                     std::optional<double> picture_end = std::nullopt);

  // Frames at their own timestamps, unevenly spaced (a phone's or a screen
  // recorder's variable rate): `starts` on the file's timeline, ascending
  // and distinct, the last frame ending at `end`. `fps` is the average rate,
  // for showing. Empty starts give a timeline without a grid.
  static FrameTimeline timestamped(std::vector<double> starts, double end, double duration, double fps);

  // Whether the frames' places are known, so that cuts can follow them.
  bool has_grid() const { return fps_ > 0; }
  // Whether the frames lie evenly at fps(): the jobs then count and time
  // them by the rate; otherwise each keeps its own timestamp.
  bool evenly_spaced() const { return !starts_; }
  std::int64_t count() const { return count_; }
  double duration() const { return duration_; }
  // The average rate the frames are counted at; 0 without a grid.
  double fps() const { return fps_; }

  // The instant at which frame i starts; start(count()) is where the last
  // frame ends. Expects a grid and 0 <= i <= count().
  double start(std::int64_t i) const;

  // The frame that a rule at t names: the one whose start is nearest to t
  // (halves to the even index), at most the last frame. 0 without frames.
  std::int64_t nearest(double t) const;

  // The first frame that starts at or after t as ffmpeg's trim decides it (t
  // written to the microsecond; a start within half a microsecond below
  // counts as at it); count() when none does. Expects a grid.
  std::int64_t first_from(double t) const;

  // An instant at which a preview grab (an accurate seek to the instant
  // written to the millisecond, showing the first frame at or after it)
  // shows frame i and no other: halfway between its start and the start of
  // the frame before. That holds while frames are more than 2 ms apart and
  // each frame's timestamp lies within (interval/2 - 0.5 ms) of its start.
  double picture_instant(std::int64_t i) const;

  // Whether a rule at t names a frame of the video: 0 <= t, and t more than
  // a microsecond before the end.
  bool holds(double t) const;

  // The timeline of the video that is left when only the `kept` frames
  // (ascending, disjoint, within [0, count())) are joined, each after the
  // other. Expects a grid.
  FrameTimeline keeping(std::span<const FrameSpan> kept) const;

 private:
  double fps_ = 0.0;
  double first_ = 0.0;
  // With uneven frames: each frame's start, then the end of the last one.
  std::shared_ptr<const std::vector<double>> starts_;
  std::int64_t count_ = 0;
  double duration_ = 0.0;
};

// A rule at an instant that names no frame of the video; what() says so in
// the user's words.
struct FrameOutsideVideo : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The message for a rule at t that the video (of that timeline) cannot hold.
std::string frame_outside_message(double t, const FrameTimeline& timeline);

// The distinct frames (ascending) that rules at these instants name. Throws
// FrameOutsideVideo for the first instant the video does not hold.
std::vector<std::int64_t> frames_named(std::span<const double> instants, const FrameTimeline& timeline);

// The frames that rules on a source's timeline name in what is left after a
// cut that kept only `kept` of its frames, counted from the first frame
// left: wherever the picture of what is left starts, its frame k (its start)
// is the picture the rule named. A frame that the cut removed is gone
// already and is left out. Throws FrameOutsideVideo as frames_named does.
// Expects a grid.
std::vector<std::int64_t> frames_after_cut(std::span<const double> instants, const FrameTimeline& source,
                                           std::span<const FrameSpan> kept);

}  // namespace vidprune
