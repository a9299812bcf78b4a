#include "desktop_app/widgets/screen_fit.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace vidprune {

void size_within_screen(QWidget* window, QSize size, QSize minimum) {
  window->winId();  // makes the platform window, which knows its frame where the system tells it early
  const QMargins frame = window->windowHandle()->frameMargins();
  const QRect free = window->screen()->availableGeometry();
  const QSize room = free.marginsRemoved(frame).size();
  window->setMinimumSize(minimum.boundedTo(room));
  window->resize(size.boundedTo(room));
  if (size.boundedTo(room) != size) window->move(free.topLeft());  // the frame's corner
}

}  // namespace vidprune
