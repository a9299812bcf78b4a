/*
 * Maps times to whole slider positions and back, and lays rule marks over the track. Painting and
 * mark hits both place a time through x_of(), so a mark is hit where it is drawn. A left press
 * moves the handle first and then goes on to QSlider, which drags it; the release ends that with
 * released().
 */
#include "desktop_app/widgets/seconds_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vidprune {
namespace {

// Rounds to the nearest position: 1.23456 s becomes 12346. Negative times become 0, and large ones
// are capped before the cast, which would otherwise be undefined.
int to_ticks(double s) {
  const double ticks = std::round(s * SecondsSlider::TICKS_PER_SECOND);
  if (!(ticks > 0)) return 0;  // also NaN
  return static_cast<int>(std::min(ticks, static_cast<double>(INT_MAX)));
}

}  // namespace

SecondsSlider::SecondsSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QSlider::valueChanged, this,
          [this](int ticks) { emit moved(ticks / TICKS_PER_SECOND); });
}

double SecondsSlider::seconds() const { return value() / TICKS_PER_SECOND; }

// QSlider pulls the value into its range, and moved() stays silent when the rounded position is
// the current one.
void SecondsSlider::set_seconds(double s) { setValue(to_ticks(s)); }

void SecondsSlider::set_seconds_range(double from, double to) {
  setRange(to_ticks(from), to_ticks(to));
}

double SecondsSlider::maximum_seconds() const { return maximum() / TICKS_PER_SECOND; }

void SecondsSlider::set_marks(const std::vector<TimeRange>& ranges, const std::vector<double>& points) {
  ranges_ = ranges;
  points_ = points;
  update();
}

// The handle's centre travels the groove less one handle width: a groove at 0, 210 wide, with a
// 10-pixel handle gives span 200 and left 5, so mid-range lands at 105. The returned function
// keeps this geometry, so get a new one after a resize.
std::function<int(double)> SecondsSlider::x_of() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  const int span = groove.width() - handle.width();
  const int left = groove.x() + handle.width() / 2;
  return [this, span, left](double s) {
    return left + QStyle::sliderPositionFromValue(minimum(), maximum(),
                                                  std::clamp(to_ticks(s), minimum(), maximum()), span);
  };
}

std::optional<double> SecondsSlider::mark_at(int x) const {
  const auto x_at = x_of();
  std::optional<double> nearest;
  // One past the reach, so that the strict comparison still accepts a mark exactly 4 pixels away;
  // on a tie the earlier candidate stays, points before range starts.
  int best = MARK_REACH + 1;
  const auto consider = [&](double t) {
    if (const int d = std::abs(x_at(t) - x); d < best) {
      best = d;
      nearest = t;
    }
  };
  for (double t : points_) consider(t);
  for (const TimeRange& r : ranges_) consider(r.start);
  return nearest;
}

void SecondsSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  opt.subControls = QStyle::SC_SliderGroove;
  style()->drawComplexControl(QStyle::CC_Slider, &opt, &painter, this);

  const int mid = groove.center().y();
  const auto x_of = this->x_of();
  for (const TimeRange& r : ranges_) {
    const int a = x_of(r.start);
    painter.fillRect(QRect(a, mid - 5, std::max(2, x_of(r.end) - a), 10), QColor(220, 60, 60, 200));
  }
  for (double t : points_) painter.fillRect(QRect(x_of(t) - 1, mid - 8, 2, 16), QColor(200, 30, 30));

  opt.subControls = QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &opt, &painter, this);
}

void SecondsSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    left_pressed_ = true;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const QPoint at = event->position().toPoint();
    // Over the handle no mark catches the press, so the handle can be dragged away from a mark it
    // sits on.
    if (const auto mark = mark_at(at.x()); mark && !handle.contains(at)) {
      // A rule's mark catches the click: the handle goes exactly onto it.
      set_seconds(*mark);
    } else if (!handle.contains(at)) {
      // Put the handle under the pointer; the press below then drags it.
      const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
      const int span = groove.width() - handle.width();
      // Inverse of x_of(): with the geometry of its example, a click at 105 gives 100 of 200,
      // mid-range.
      const int x = at.x() - groove.x() - handle.width() / 2;
      setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), x, span));
    }
  }
  QSlider::mousePressEvent(event);
}

void SecondsSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  // QSlider has already handled the release here, and the flag is cleared before the signal goes
  // out.
  if (event->button() == Qt::LeftButton && left_pressed_) {
    left_pressed_ = false;
    emit released();
  }
}

}  // namespace vidprune
