#pragma once
// The detached preview window's widgets: a toolbar that repeats the main
// preview's refresh and step controls and holds the zoom choices, a canvas
// that shows one picture at its top-left corner and scrolls both ways, and a
// status line. What it draws is App's affair (app_preview_window.cpp).
#include <QWidget>

#include <functional>
#include <string>

#include "desktop_app/widgets/bound_field.h"
#include "desktop_app/app/ui_action.h"

class QLabel;
class QScrollArea;

namespace vidprune {

// The zoom choices in the order the combo box lists them.
inline constexpr const char* ZOOM_CHOICES[] = {"适应窗口", "50%", "75%", "100%", "125%", "150%", "1:1"};

class PreviewWindow : public QWidget {
 public:
  // A top-level window of `main_window` (destroyed with it), destroyed when
  // closed. `act` runs a toolbar button's action; `redraw` is called after a
  // zoom choice, a click on the check box and every size change of the canvas.
  PreviewWindow(QWidget* main_window, Bound<std::string>& zoom, Bound<bool>& fit_smaller_only,
                Bound<std::string>& status, std::function<void(UiAction)> act, std::function<void()> redraw);

  // The visible drawing area; its size is the canvas size.
  QWidget* canvas() const;

  // Replaces what the canvas shows by the picture at (0, 0); the scroll
  // region becomes the picture's size.
  void show_picture(const QPixmap& picture);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QScrollArea* scroll_;
  QLabel* picture_;
  std::function<void()> redraw_;
};

}  // namespace vidprune
