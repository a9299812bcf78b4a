#pragma once
// The time slider. QSlider positions are whole numbers, so the slider counts
// milliseconds inside and speaks seconds outside.
#include <QSlider>

namespace vidprune {

class SecondsSlider : public QSlider {
  Q_OBJECT

 public:
  // 1 ms per position: even 500 hours fit in an int.
  static constexpr double TICKS_PER_SECOND = 1000.0;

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
