/*
 * Builds a flat four-column table whose rows are found again by an id stored as item data in the
 * first column, apart from the visible text.
 */
#include "desktop_app/widgets/task_table.h"

#include <QHeaderView>

#include <algorithm>

namespace vidprune {
namespace {

constexpr int ROWS_SHOWN = 8;

}  // namespace

TaskTable::TaskTable(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setHeaderLabels({"文件", "操作", "参数", "状态"});
  header()->setStretchLastSection(true);
  const int widths[] = {420, 120, 160, 420};
  for (int c = 0; c < 4; ++c) setColumnWidth(c, widths[c]);
}

// With no rows sizeHintForRow() is -1, so the font's height decides; a 24-pixel heading, 20-pixel
// rows and a 1-pixel frame give 24 + 160 + 2 = 186.
QSize TaskTable::sizeHint() const {
  // A row is as tall as a line of text plus the item's padding.
  const int row = std::max(fontMetrics().height() + 4, sizeHintForRow(0));
  const int height = header()->sizeHint().height() + ROWS_SHOWN * row + 2 * frameWidth();
  return {QTreeWidget::sizeHint().width(), height};
}

// Scans from the top, so of duplicate ids the first row wins.
QTreeWidgetItem* TaskTable::find_row(const QString& id) const {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    if (item->data(TASK_PATH, ROW_ID_ROLE).toString() == id) return item;
  }
  return nullptr;
}

QTreeWidgetItem* TaskTable::add_row(const QString& id, const QStringList& texts) {
  auto* row = new QTreeWidgetItem(this);
  row->setData(TASK_PATH, ROW_ID_ROLE, id);
  for (int c = 0; c < texts.size(); ++c) set_cell(row, TaskColumn(c), texts[c]);
  return row;
}

// Replaces the tooltip as well: a call without full_text drops an earlier, longer one.
void TaskTable::set_cell(QTreeWidgetItem* row, TaskColumn column, const QString& text, const QString& full_text) {
  row->setText(column, text);
  row->setToolTip(column, full_text.isEmpty() ? text : full_text);
}

}  // namespace vidprune
