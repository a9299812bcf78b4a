#pragma once
// Window sizes are in device-independent pixels, which a scaled screen
// multiplies: 1380 x 900 at 150 % needs 2070 x 1350 screen pixels.
#include <QSize>

class QWidget;

namespace vidprune {

// Gives the top-level window `size` and the minimum `minimum` where the
// screen's free area (without the task bar) has room for them with the
// window's frame; otherwise as much as fits, placed at the area's corner so
// that all of it, title bar included, is on screen. Where the system tells
// the frame only once the window is shown (X11 window managers), a title
// bar's height is kept free until then, and the window is fitted again when
// the real frame is known.
void size_within_screen(QWidget* window, QSize size, QSize minimum);

}  // namespace vidprune
