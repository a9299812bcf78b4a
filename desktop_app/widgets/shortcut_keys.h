#pragma once
// A window's keys, one application-wide event filter per window.
//
// Where the focus is decides what a key does:
// - in an entry, every key is the entry's own (typing, the caret, its own
//   undo); only Enter acts, with the entry's action (show the typed time,
//   add the typed rule), and Escape hands the keys back to the window;
// - in a list or the task table, the arrows, Space and the page keys move
//   the selection only; Delete removes the list's selected rules;
// - anywhere else (the window itself, a button, a check box) Left, Right,
//   Down, Up step the preview and Space refreshes it; M adds the current
//   frame as a frame rule, I and O set the range's start and end from it
//   (O after I adds the range at once); Home, End, PageUp, PageDown, [ and ]
//   go to the first and last frame, the keyframe and the rule before and
//   after; +, - and 0 zoom the timeline in, out and to the whole video; P
//   plays and stops, Shift+P plays the two seconds either side.
// Ctrl+Z undoes the last rule edit and Ctrl+Y or Ctrl+Shift+Z redoes it,
// except in an entry, where they are the entry's own.
//
// The keys belong to the window, so no control may hold the focus unseen
// and turn them into something else: the focus starts on the window itself,
// buttons, check boxes and choice boxes take it by Tab only (a click leaves
// it where it was, so Space never presses the control clicked last), an
// arrow key never walks the focus from a button or check box to its
// neighbour, and a click on what takes no focus (the picture, the slider,
// the window's background) gives the keys back to the window.
#include <QObject>

#include <functional>
#include <utility>
#include <vector>

#include "desktop_app/app/ui_action.h"

class QWidget;

namespace vidprune {

struct KeyTargets {
  std::vector<std::pair<QWidget*, UiAction>> on_enter;   // entries
  std::vector<std::pair<QWidget*, UiAction>> on_delete;  // lists
};

class ShortcutKeys : public QObject {
 public:
  // `window`: a top-level window, with all its controls built; keys typed in
  // other windows are not ours.
  ShortcutKeys(QWidget* window, std::function<void(UiAction)> act, KeyTargets targets = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool on_key(QWidget* focus, int key, Qt::KeyboardModifiers modifiers);
  void run(UiAction action);

  QWidget* window_;
  std::function<void(UiAction)> act_;
  KeyTargets targets_;
};

}  // namespace vidprune
