/*
 * Builds the Qt pieces that panels are put together from, each function working on its own with no
 * shared state. New widgets and layouts come back without a parent, so the caller has to place
 * them where something takes ownership.
 */
#include "desktop_app/widgets/panel_parts.h"

#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include "desktop_app/widgets/lines_list_box.h"

namespace vidprune {
namespace {

constexpr int LIST_LINES = 8;

}  // namespace

void set_width_chars(QLineEdit* entry, int chars, bool stretchable) {
  QStyleOptionFrame option;
  option.initFrom(entry);
  option.lineWidth = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, entry);
  const QFontMetrics fm = entry->fontMetrics();
  const QSize text(chars * fm.averageCharWidth(), fm.height());
  // The style adds its own frame and padding to the text: 10 characters averaging 7 pixels ask for
  // 70 pixels plus that.
  const int width = entry->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, entry).width();
  if (stretchable)
    entry->setMinimumWidth(width);
  else
    entry->setFixedWidth(width);
}

QFont header_font(QFont font) {
  // Windows' UI font for Chinese; elsewhere the system's Chinese font.
  font.setFamilies({"Microsoft YaHei UI", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  font.setPointSize(10);
  font.setBold(true);
  return font;
}

QGroupBox* group(const char* title, QLayout* contents) {
  auto* box = new QGroupBox(QString::fromUtf8(title));
  // The box takes ownership of the layout.
  box->setLayout(contents);
  return box;
}

QVBoxLayout* column_layout(QMargins margins) {
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(margins);
  return layout;
}

QListWidget* new_list_box() {
  auto* box = new LinesListBox(LIST_LINES);
  box->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return box;
}

}  // namespace vidprune
