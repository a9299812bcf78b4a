#pragma once
// The time slider. QSlider positions are whole numbers, so the slider counts
// tenths of a millisecond inside and speaks seconds outside. It never takes
// the keyboard focus: the arrow keys step the preview by frames and tenths
// of a second, and a focused QSlider would move itself first. A click on the
// track jumps there, as in video players, rather than by a page.
#include <QSlider>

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

 signals:
  // Every change of position, also one the program makes.
  void moved(double seconds);
  // Mouse button 1, pressed on the slider, was let go (wherever the pointer is).
  void released();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool left_pressed_ = false;
};

}  // namespace vidprune
