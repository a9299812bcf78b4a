#pragma once
// A column of widgets that each get their requested height and share the
// spare height by their weights; when the height is short, the lowest widget
// gives way first (each down to its minimum).
#include <QLayout>

#include <vector>

namespace vidprune {

class SpareShareColumn : public QLayout {
 public:
  explicit SpareShareColumn(QWidget* parent = nullptr);
  ~SpareShareColumn() override;

  void add_widget(QWidget* widget, int weight);

  void addItem(QLayoutItem* item) override;  // weight 1
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override;

 private:
  struct Entry {
    QLayoutItem* item;
    int weight;
  };
  std::vector<Entry> entries_;

  QSize total(QSize (QLayoutItem::*size)() const) const;
};

}  // namespace vidprune
