#pragma once
// The time slider. QSlider positions are whole numbers, so the slider counts
// tenths of a millisecond inside and speaks seconds outside. It never takes
// the keyboard focus: the arrow keys step the preview by frames and tenths
// of a second, and a focused QSlider would move itself first. A click on the
// track jumps there, as in video players, rather than by a page. The track
// shows the deletion rules: ranges shaded, single frames as ticks, the
// handle drawn over them; a click within a few pixels of a frame's tick or a
// range's start puts the handle exactly on that rule.
#include <QSlider>

#include <functional>
#include <optional>
#include <vector>

#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

class SecondsSlider : public QSlider {
  Q_OBJECT

 public:
  // 0.1 ms per position: frame steps stay visible, and a video of up to 59
  // hours fits in an int.
  static constexpr double TICKS_PER_SECOND = 10000.0;

  explicit SecondsSlider(QWidget* parent = nullptr);

  double seconds() const;
  void set_seconds(double s);
  void set_seconds_range(double from, double to);
  double maximum_seconds() const;

  // The rules drawn on the track, in seconds.
  void set_marks(const std::vector<TimeRange>& ranges, const std::vector<double>& points);

 signals:
  // Every change of position, also one the program makes.
  void moved(double seconds);
  // Mouse button 1, pressed on the slider, was let go (wherever the pointer is).
  void released();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int MARK_REACH = 4;  // pixels either side of a mark
  // The handle's centre at an instant, as the style places it now.
  std::function<int(double)> x_of() const;
  std::optional<double> mark_at(int x) const;  // the nearest mark within reach

  bool left_pressed_ = false;
  std::vector<TimeRange> ranges_;
  std::vector<double> points_;
};

}  // namespace vidprune
