#include "desktop_app/shortcut_keys.h"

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

}  // namespace

ShortcutKeys::ShortcutKeys(QWidget* window, std::function<void(UiAction)> act)
    : QObject(window), window_(window), act_(std::move(act)) {
  qApp->installEventFilter(this);
}

bool ShortcutKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  // A key that the focus widget leaves unused travels on to its parents; act
  // once, for the first receiver only.
  QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : window_;
  if (watched != first || first->window() != window_) return false;
  const auto action = action_of_key(static_cast<QKeyEvent*>(event)->key());
  if (!action) return false;
  // Queued, so the widget has handled the key (caret moved, blank typed)
  // before the action runs.
  QMetaObject::invokeMethod(this, [this, a = *action] { act_(a); }, Qt::QueuedConnection);
  return false;
}

}  // namespace vidprune
