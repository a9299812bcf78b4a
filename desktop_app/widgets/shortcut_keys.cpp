#include "desktop_app/widgets/shortcut_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <optional>

namespace vidprune {
namespace {

std::optional<UiAction> action_of_key(int key) {
  switch (key) {
    case Qt::Key_Left: return UiAction::NudgeFrameBack;
    case Qt::Key_Right: return UiAction::NudgeFrameForward;
    case Qt::Key_Down: return UiAction::NudgeTimeBack;
    case Qt::Key_Up: return UiAction::NudgeTimeForward;
    case Qt::Key_Space: return UiAction::RefreshPreview;
    default: return std::nullopt;
  }
}

bool is_arrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

}  // namespace

ShortcutKeys::ShortcutKeys(QWidget* window, std::function<void(UiAction)> act)
    : QObject(window), window_(window), act_(std::move(act)) {
  for (QAbstractButton* control : window->findChildren<QAbstractButton*>()) control->setFocusPolicy(Qt::TabFocus);
  // Neither a click nor Tab gives the window itself the focus; it holds it
  // from the start until the user clicks into an entry, a list or the table.
  window->setFocusPolicy(Qt::NoFocus);
  window->setFocus();
  qApp->installEventFilter(this);
}

bool ShortcutKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  // A key that the focus widget leaves unused travels on to its parents; act
  // once, for the first receiver only.
  QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : window_;
  if (watched != first || first->window() != window_) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  const auto action = action_of_key(key);
  if (!action) return false;
  // Queued, so the widget has handled the key (caret moved, blank typed)
  // before the action runs.
  QMetaObject::invokeMethod(this, [this, a = *action] { act_(a); }, Qt::QueuedConnection);
  // A button's own use of an arrow key is to move the focus to its
  // neighbour, where the next Space would press it.
  return is_arrow(key) && qobject_cast<QAbstractButton*>(first);
}

}  // namespace vidprune
