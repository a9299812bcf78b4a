/*
 * Builds the detached preview window and reports back through two callbacks. Toolbar buttons and
 * shortcut keys go to act, while zoom choices, check box clicks and canvas resizes go to redraw_.
 * The zoom, fit and status values live in fields outside the window and are bound to its widgets
 * here. The owner answers a redraw by measuring canvas() and handing a pixmap to show_picture().
 */
#include "desktop_app/widgets/preview_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "desktop_app/widgets/pack_layout.h"
#include "desktop_app/widgets/shortcut_keys.h"

namespace vidprune {

PreviewWindow::PreviewWindow(QWidget* main_window, Bound<std::string>& zoom, Bound<bool>& fit_smaller_only,
                             Bound<std::string>& status, std::function<void(UiAction)> act,
                             std::function<void()> redraw)
    : QWidget(main_window, Qt::Window), redraw_(std::move(redraw)) {
  // Closing deletes the window, so a plain pointer to it dangles afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("独立预览");
  resize(1100, 760);

  auto* toolbar = new_row();
  toolbar->setContentsMargins(8, 8, 8, 8);
  const auto button = [&](const char* text, UiAction action, int gap) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    QObject::connect(b, &QPushButton::clicked, this, [act, action] { act(action); });
    add_gapped(toolbar, b, gap);
  };
  button("刷新预览", UiAction::RefreshPreview, 0);
  button("-1帧", UiAction::NudgeFrameBack, 8);
  button("+1帧", UiAction::NudgeFrameForward, 6);
  button("-0.1秒", UiAction::NudgeTimeBack, 12);
  button("+0.1秒", UiAction::NudgeTimeForward, 6);
  add_gapped(toolbar, new QLabel("缩放"), 18, 6);
  auto* zoom_box = new QComboBox;  // not editable: choices only
  for (const char* choice : ZOOM_CHOICES) zoom_box->addItem(QString::fromUtf8(choice));
  zoom_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  zoom_box->setMinimumContentsLength(10);
  // Bound before the redraw connection below: Qt calls slots in connection order, so the field
  // already holds the new choice when redraw_ runs.
  bind(zoom, zoom_box);
  QObject::connect(zoom_box, &QComboBox::textActivated, this, [this] { redraw_(); });
  add_gapped(toolbar, zoom_box, 0);
  auto* fit_box = new QCheckBox("小图不放大");
  bind(fit_smaller_only, fit_box);
  // clicked fires only for the user's action and after toggled, which updates the field; setting
  // the field from the program causes no redraw.
  QObject::connect(fit_box, &QCheckBox::clicked, this, [this] { redraw_(); });
  add_gapped(toolbar, fit_box, 10);
  toolbar->addStretch();

  picture_ = new QLabel;
  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  // Permanent scroll bars keep the viewport's size independent of the picture. Bars that came and
  // went would resize the viewport and set off further redraws.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_->setWidget(picture_);
  picture_->resize(0, 0);
  // Resize events go to the viewport, not to this window, so a filter is needed to see them.
  scroll_->viewport()->installEventFilter(this);

  auto* status_label = new QLabel;
  status_label->setContentsMargins(8, 4, 8, 4);
  bind(status, status_label);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(toolbar);
  layout->addWidget(scroll_, 1);
  layout->addWidget(status_label);

  // The window's keys are the main window's; Escape closes it.
  scroll_->setFocusPolicy(Qt::NoFocus);
  new ShortcutKeys(this, act);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  QObject::connect(escape, &QShortcut::activated, this, &QWidget::close);
}

QWidget* PreviewWindow::canvas() const { return scroll_->viewport(); }

void PreviewWindow::show_picture(const QPixmap& picture) {
  picture_->setPixmap(picture);
  // The scroll area does not resize its widget by default, so the label must take the picture's
  // size itself for the scroll range to match.
  picture_->resize(picture.size());
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == canvas()) redraw_();
  // The event is only observed; the viewport still has to process its own resize.
  return false;
}

}  // namespace vidprune
