#include "desktop_app/widgets/screen_fit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vidprune {
namespace {

// A frame the system has not told yet: room for a generous title bar and
// thin borders, in device-independent pixels.
constexpr QMargins FRAME_GUESS(4, 40, 4, 4);

// A frame whose top is thinner than this has no title bar told yet (X11
// reports none before the window manager has framed the window, Qt's
// offscreen screens a 1-pixel border).
constexpr int THINNEST_TITLE_BAR = 10;

bool frame_told(QWidget* window) { return window->windowHandle()->frameMargins().top() >= THINNEST_TITLE_BAR; }

QMargins frame_of(QWidget* window) {
  if (!frame_told(window)) return FRAME_GUESS;
  // On a fractional scale the frame's pixels, told in device-independent
  // ones, are rounded either way: a pixel more on each side keeps it whole.
  const qreal ratio = window->devicePixelRatioF();
  const int slack = ratio == std::floor(ratio) ? 0 : 1;
  return window->windowHandle()->frameMargins() + QMargins(slack, slack, slack, slack);
}

void fit(QWidget* window, QSize size, QSize minimum) {
  const QMargins frame = frame_of(window);
  const QRect free = window->screen()->availableGeometry();
  const QSize room = free.marginsRemoved(frame).size();
  const QSize fitted = size.boundedTo(room);
  window->setMinimumSize(minimum.boundedTo(room));
  const QRect frame_rect(window->geometry().topLeft() - QPoint(frame.left(), frame.top()), fitted.grownBy(frame));
  if (fitted == size && free.contains(frame_rect)) {
    window->resize(fitted);
    return;
  }
  // The client area placed inside the frame's corner: window managers differ
  // in where they put the frame of a window moved by its corner, never in
  // where they put its client area.
  window->setGeometry(QRect(free.topLeft() + QPoint(frame.left(), frame.top()), fitted));
}

// Fits the window again once the system has told its real frame, then goes.
// It watches the platform window: an X11 window manager tells the frame when
// it frames the window, which the window learns of by the first exposure
// (the client area itself need not move).
class FrameWatch : public QObject {
 public:
  FrameWatch(QWidget* window, QSize size, QSize minimum)
      : QObject(window), window_(window), size_(size), minimum_(minimum) {
    window->windowHandle()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::Expose && type != QEvent::Move && type != QEvent::Resize) return false;
    if (!window_->isVisible() || !frame_told(window_)) return false;
    // Fitted again on the real frame: back on screen, and as large as the
    // real frame leaves room for.
    if (!(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) fit(window_, size_, minimum_);
    watched->removeEventFilter(this);
    deleteLater();  // the real frame is known: the rest is the user's
    return false;
  }

 private:
  QWidget* window_;
  QSize size_;
  QSize minimum_;
};

}  // namespace

void size_within_screen(QWidget* window, QSize size, QSize minimum) {
  window->winId();  // makes the platform window, which knows its frame where the system tells it early
  fit(window, size, minimum);
  if (!frame_told(window)) new FrameWatch(window, size, minimum);
}

}  // namespace vidprune
