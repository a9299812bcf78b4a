#include "desktop_app/widgets/shortcut_keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <optional>

namespace vidprune {
namespace {

// The window's own keys, where the focus leaves them to the window.
std::optional<UiAction> window_action(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_P) return modifiers & Qt::ShiftModifier ? UiAction::PlayAround : UiAction::PlayPause;
  switch (key) {
    case Qt::Key_Left: return UiAction::NudgeFrameBack;
    case Qt::Key_Right: return UiAction::NudgeFrameForward;
    case Qt::Key_Down: return UiAction::NudgeTimeBack;
    case Qt::Key_Up: return UiAction::NudgeTimeForward;
    case Qt::Key_Space: return UiAction::RefreshPreview;
    case Qt::Key_M: return UiAction::AddPointFromPreview;
    case Qt::Key_I: return UiAction::SetRangeStartFromPreview;
    case Qt::Key_O: return UiAction::SetRangeEndFromPreview;
    case Qt::Key_Home: return UiAction::GoToStart;
    case Qt::Key_End: return UiAction::GoToEnd;
    case Qt::Key_PageUp: return UiAction::PrevKeyframe;
    case Qt::Key_PageDown: return UiAction::NextKeyframe;
    case Qt::Key_BracketLeft: return UiAction::PrevRule;
    case Qt::Key_BracketRight: return UiAction::NextRule;
    case Qt::Key_Plus: case Qt::Key_Equal: return UiAction::ZoomIn;
    case Qt::Key_Minus: return UiAction::ZoomOut;
    case Qt::Key_0: return UiAction::ZoomWhole;
    default: return std::nullopt;
  }
}

std::optional<UiAction> undo_action(int key, Qt::KeyboardModifiers modifiers) {
  if (!(modifiers & Qt::ControlModifier)) return std::nullopt;
  if (key == Qt::Key_Z) return modifiers & Qt::ShiftModifier ? UiAction::RedoRules : UiAction::UndoRules;
  if (key == Qt::Key_Y) return UiAction::RedoRules;
  return std::nullopt;
}

std::optional<UiAction> target_of(const std::vector<std::pair<QWidget*, UiAction>>& targets, const QWidget* w) {
  for (const auto& [widget, action] : targets)
    if (widget == w) return action;
  return std::nullopt;
}

// Nothing from the widget up to the window takes the focus by a click, and
// it is no control (those take it by Tab only).
bool takes_no_click(QWidget* widget, const QWidget* window) {
  for (QWidget* w = widget; w && w != window; w = w->parentWidget())
    if ((w->focusPolicy() & Qt::ClickFocus) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w))
      return false;
  return true;
}

bool is_arrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

}  // namespace

ShortcutKeys::ShortcutKeys(QWidget* window, std::function<void(UiAction)> act, KeyTargets targets)
    : QObject(window), window_(window), act_(std::move(act)), targets_(std::move(targets)) {
  for (QAbstractButton* control : window->findChildren<QAbstractButton*>()) control->setFocusPolicy(Qt::TabFocus);
  for (QComboBox* control : window->findChildren<QComboBox*>()) control->setFocusPolicy(Qt::TabFocus);
  // Neither a click nor Tab gives the window itself the focus; it holds it
  // from the start until the user clicks into an entry, a list or the table.
  window->setFocusPolicy(Qt::NoFocus);
  window->setFocus();
  qApp->installEventFilter(this);
}

void ShortcutKeys::run(UiAction action) {
  // Queued, so the widget has handled the key before the action runs.
  QMetaObject::invokeMethod(this, [this, action] { act_(action); }, Qt::QueuedConnection);
}

bool ShortcutKeys::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != window_) return false;
  if (event->type() == QEvent::MouseButtonPress) {
    if (takes_no_click(widget, window_)) window_->setFocus(Qt::MouseFocusReason);
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  // A key that the focus widget leaves unused travels on to its parents; act
  // once, for the first receiver only.
  QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : window_;
  if (watched != first) return false;
  const auto* key_event = static_cast<QKeyEvent*>(event);
  return on_key(first, key_event->key(), key_event->modifiers() & ~Qt::KeypadModifier);
}

bool ShortcutKeys::on_key(QWidget* focus, int key, Qt::KeyboardModifiers modifiers) {
  if (qobject_cast<QLineEdit*>(focus)) {
    if (key == Qt::Key_Escape) {
      window_->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
    const auto action = target_of(targets_.on_enter, focus);
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !action) return false;
    run(*action);
    return true;
  }
  if (const auto action = undo_action(key, modifiers)) {
    run(*action);
    return true;
  }
  if (qobject_cast<QAbstractItemView*>(focus) || qobject_cast<QComboBox*>(focus)) {
    const auto action = target_of(targets_.on_delete, focus);
    if ((key != Qt::Key_Delete && key != Qt::Key_Backspace) || !action) return false;
    run(*action);
    return true;
  }
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const auto action = window_action(key, modifiers);
  if (!action) return false;
  run(*action);
  // A button's own use of an arrow key is to move the focus to its
  // neighbour, where the next Space would press it.
  return is_arrow(key) && qobject_cast<QAbstractButton*>(focus);
}

}  // namespace vidprune
