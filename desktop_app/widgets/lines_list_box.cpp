#include "desktop_app/widgets/lines_list_box.h"

#include <algorithm>

namespace vidprune {

LinesListBox::LinesListBox(int lines, QWidget* parent) : QListWidget(parent), lines_(lines) {
  addItem("0");  // measure one line as the view draws it
  line_height_ = std::max(sizeHintForRow(0), fontMetrics().lineSpacing());
  clear();
  // The requested height is the most it takes; spare height goes elsewhere.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

int LinesListBox::height_of(int lines) const { return lines * line_height_ + 2 * frameWidth(); }

QSize LinesListBox::sizeHint() const { return {QListWidget::sizeHint().width(), height_of(lines_)}; }

QSize LinesListBox::minimumSizeHint() const {
  return {QListWidget::minimumSizeHint().width(), height_of((lines_ + 1) / 2)};
}

}  // namespace vidprune
