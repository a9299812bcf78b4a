#pragma once
// Margins the way the window is drawn up: every widget or row has its own
// margins on each side, and two neighbours stand apart by the sum of their
// facing margins.
#include <QMargins>

class QBoxLayout;
class QHBoxLayout;
class QLayout;
class QVBoxLayout;
class QWidget;

namespace vidprune {

// Stacks widgets and rows top to bottom. finish() adds the last bottom
// margin; an item with stretch takes the column's spare height.
class PackColumn {
 public:
  explicit PackColumn(QVBoxLayout* layout);

  void add(QWidget* widget, QMargins margins, int stretch = 0);
  void add(QLayout* row, QMargins margins, int stretch = 0);
  void finish();

 private:
  QHBoxLayout* place(QMargins margins, int stretch);

  QVBoxLayout* layout_;
  int pending_bottom_ = 0;
};

// A row of widgets placed left to right, each `gap` pixels after the one
// before; the rest of the row stays empty (end it with addStretch()).
QHBoxLayout* new_row();
void add_gapped(QBoxLayout* row, QWidget* widget, int gap, int right = 0);

}  // namespace vidprune
