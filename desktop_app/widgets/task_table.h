#pragma once
// The task table: one row per video of a run, addressed by a row id such as
// "row0". The last column takes the rest of the table's width.
#include <QTreeWidget>

namespace vidprune {

enum TaskColumn { TASK_PATH, TASK_ACTION, TASK_DETAIL, TASK_STATUS };

class TaskTable : public QTreeWidget {
 public:
  // The item data role that holds a row's id (on the path column).
  static constexpr int ROW_ID_ROLE = Qt::UserRole;

  explicit TaskTable(QWidget* parent = nullptr);

  // Eight rows and the heading.
  QSize sizeHint() const override;

  QTreeWidgetItem* find_row(const QString& id) const;  // nullptr when absent

  // Appends a row with its id and its four cells (set as set_cell does).
  QTreeWidgetItem* add_row(const QString& id, const QStringList& texts);

  // Sets a cell. Its tooltip shows `full_text`, or else the text itself, so
  // that a cell too narrow for its text still tells all of it.
  static void set_cell(QTreeWidgetItem* row, TaskColumn column, const QString& text, const QString& full_text = {});
};

}  // namespace vidprune
