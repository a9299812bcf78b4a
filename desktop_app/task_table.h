#pragma once
// The task table: one row per video of a run, addressed by a row id such as
// "row0".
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
};

}  // namespace vidprune
