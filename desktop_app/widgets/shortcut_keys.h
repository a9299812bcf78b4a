#pragma once
// The main window's five keys (Left, Right, Down, Up, Space). They act
// whichever widget of the window has the focus, after and in addition to
// that widget's own handling: Right in an entry moves the caret and steps a
// frame. An application-wide event filter that watches every key.
//
// The keys belong to the window, so no control may hold the focus unseen
// and turn them into something else: the focus starts on the window itself,
// buttons and check boxes take it by Tab only (a click leaves it where it
// was, so Space never presses the control clicked last), and an arrow key
// never walks the focus from a button or check box to its neighbour.
#include <QObject>

#include <functional>

#include "desktop_app/app/ui_action.h"

class QWidget;

namespace vidprune {

class ShortcutKeys : public QObject {
 public:
  // `window`: the main window, with all its controls built; keys typed in
  // other windows are not ours.
  ShortcutKeys(QWidget* window, std::function<void(UiAction)> act);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::function<void(UiAction)> act_;
};

}  // namespace vidprune
