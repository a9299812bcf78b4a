/*
 * Builds columns and rows whose gaps come only from explicit margins, with the Qt layouts' own
 * spacing set to zero. A column holds back each item's bottom margin until the next item arrives
 * or finish() is called.
 */
#include "desktop_app/widgets/pack_layout.h"

#include <QBoxLayout>
#include <QWidget>

namespace vidprune {

PackColumn::PackColumn(QVBoxLayout* layout) : layout_(layout) { layout_->setSpacing(0); }

QHBoxLayout* PackColumn::place(QMargins margins, int stretch) {
  // A bottom margin of 6 followed by a top margin of 4 gives one gap of 10.
  layout_->addSpacing(pending_bottom_ + margins.top());
  pending_bottom_ = margins.bottom();
  auto* box = new QHBoxLayout;
  box->setContentsMargins(margins.left(), 0, margins.right(), 0);
  box->setSpacing(0);
  layout_->addLayout(box, stretch);
  return box;
}

void PackColumn::add(QWidget* widget, QMargins margins, int stretch) {
  place(margins, stretch)->addWidget(widget);
}

void PackColumn::add(QLayout* row, QMargins margins, int stretch) {
  place(margins, stretch)->addLayout(row);
}

void PackColumn::finish() {
  layout_->addSpacing(pending_bottom_);
  // Cleared so that a later add() or finish() does not count it twice.
  pending_bottom_ = 0;
}

QHBoxLayout* new_row() {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  return row;
}

void add_gapped(QBoxLayout* row, QWidget* widget, int gap, int right) {
  if (gap) row->addSpacing(gap);
  row->addWidget(widget);
  if (right) row->addSpacing(right);
}

}  // namespace vidprune
