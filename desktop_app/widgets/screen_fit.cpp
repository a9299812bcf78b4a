#include "desktop_app/widgets/screen_fit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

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

QMargins frame_of(QWidget* window) { return frame_told(window) ? window->windowHandle()->frameMargins() : FRAME_GUESS; }

void fit(QWidget* window, QSize size, QSize minimum) {
  const QMargins frame = frame_of(window);
  const QRect free = window->screen()->availableGeometry();
  const QSize room = free.marginsRemoved(frame).size();
  window->setMinimumSize(minimum.boundedTo(room));
  window->resize(size.boundedTo(room));
  // The frame's corner where the window would not fit otherwise.
  const QRect frame_rect(window->pos(), window->size().grownBy(frame));
  if (size.boundedTo(room) != size || !free.contains(frame_rect)) window->move(free.topLeft());
}

// Fits the window again once the system has told its real frame, then goes.
class FrameWatch : public QObject {
 public:
  FrameWatch(QWidget* window, QSize size, QSize minimum) : QObject(window), size_(size), minimum_(minimum) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isVisible() || !frame_told(window)) return false;
    const QRect free = window->screen()->availableGeometry();
    if (!free.contains(window->frameGeometry()) && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
      fit(window, size_, minimum_);
    deleteLater();  // the real frame is known: the rest is the user's
    window->removeEventFilter(this);
    return false;
  }

 private:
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
