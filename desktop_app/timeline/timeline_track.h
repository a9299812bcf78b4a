#pragma once
// The timeline's track under the preview: a ruler with times and keyframe
// marks, a lane of detection findings, the filmstrip and the waveform, with
// the deletion rules over them (ranges shaded, single frames ticked) and the
// current frame. Every place on it is a frame of the frame timeline through
// TimelineScale. The mouse: a click shows that frame; a drag on the ruler
// scrubs; a drag on the filmstrip or the waveform makes a deletion range,
// and a range's edge dragged moves it, every edge on a frame start; Ctrl with
// the wheel zooms about the pointer, the wheel alone scrolls; hovering tells
// which frame is under the pointer.
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "desktop_app/timeline/timeline_scale.h"
#include "edit_engine/detect/findings.h"
#include "edit_engine/rules/frame_timeline.h"
#include "edit_engine/rules/time_ranges.h"
#include "preview/image/image.h"

namespace vidprune {

class TrackMedia;

// What the track draws, asked for at each drawing.
struct TrackContent {
  std::function<const FrameTimeline&()> frames;
  std::function<const std::vector<TimeRange>&()> ranges;
  std::function<const std::vector<double>&()> points;
  std::function<std::vector<Finding>()> findings;
  std::function<std::int64_t()> position;  // the frame shown; -1 without one
  // Asked for a frame's own picture that the filmstrip lacks: puts it into
  // the thumbnails from elsewhere (the preview's frame cache) when it can.
  std::function<bool(std::int64_t frame)> fill;
};

// What the user did on the track, in frames.
struct TrackEvents {
  std::function<void(std::int64_t frame)> seek;
  // Frame boundaries: the frames [span.begin, span.end) are the range.
  std::function<void(FrameSpan span)> range_made;
  std::function<void(std::size_t index, FrameSpan span)> range_moved;
  // The frame under the pointer (none once it left) and the pointer's place.
  std::function<void(std::optional<std::int64_t> frame, QPoint global)> hover;
  std::function<void()> view_changed;
};

class TimelineTrack : public QWidget {
 public:
  static constexpr int RULER = 16, LANE = 6, WAVE = 34;
  static constexpr int EDGE_REACH = 4;  // pixels either side of a range's edge
  // The longest view whose every frame is decoded for the filmstrip.
  static constexpr std::int64_t MAX_EXACT_VIEW = 400;

  TimelineTrack(TrackMedia& media, TrackContent content, TrackEvents events, QWidget* parent = nullptr);

  const TimelineScale& scale() const { return scale_; }
  void set_scale(const TimelineScale& scale);
  // A new video: the whole of it in view.
  void reset_scale();
  // The video's keyframes, given once for each video loaded.
  void set_keyframes(std::vector<std::int64_t> keyframes);
  const std::vector<std::int64_t>& keyframes() const { return keyframes_; }
  // Keeps the current frame in view.
  void follow();

  // The drag in progress, in frame boundaries; none while no drag makes or
  // moves a range.
  std::optional<FrameSpan> dragged() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class Drag { None, Scrub, Pending, Making, Edge };
  int film_top() const { return RULER + LANE; }
  int film_height() const;
  // The frames [begin, end) a deletion range removes.
  FrameSpan range_frames(const TimeRange& r) const;
  // The range edge within reach of x: its index and whether it is the end.
  std::optional<std::pair<std::size_t, bool>> edge_at(double x) const;
  void draw_ruler(QPainter& p) const;
  void draw_findings(QPainter& p) const;
  void draw_filmstrip(QPainter& p);
  void draw_waveform(QPainter& p) const;
  void draw_rules(QPainter& p) const;
  void shade(QPainter& p, FrameSpan span, const QColor& color, int top, int bottom) const;
  // The instant of a fractional frame position, between the frames' starts.
  double time_at(double f) const;

  TrackMedia& media_;
  TrackContent content_;
  TrackEvents events_;
  TimelineScale scale_;
  std::vector<std::int64_t> keyframes_;
  Drag drag_ = Drag::None;
  double press_x_ = 0.0;
  std::int64_t anchor_ = 0;  // the boundary the drag holds fixed
  std::int64_t moving_ = 0;  // the boundary under the pointer
  std::size_t edge_index_ = 0;
  // Each slot's picture as drawn (converted and scaled), by the frame whose
  // picture it is, while it is drawn from the same picture at the same width.
  struct SlotPicture {
    const Image* from;
    double width;
    QPixmap drawn;
  };
  std::map<std::int64_t, SlotPicture> slot_pictures_;
  static constexpr std::size_t MAX_SLOT_PICTURES = 256;  // 4.4 MB at 96 x 45
};

}  // namespace vidprune
