/*
 * Stacks layout items from top to bottom in the order they were added. total() folds the items'
 * hints into the column's own hint and minimum; setGeometry() starts from the same hints, corrects
 * the heights for spare or missing room, then places the items.
 */
#include "desktop_app/widgets/spare_share_column.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace vidprune {

SpareShareColumn::SpareShareColumn(QWidget* parent) : QLayout(parent) {}

// The layout owns its items and must delete them itself; deleting a QWidgetItem leaves its widget
// alive.
SpareShareColumn::~SpareShareColumn() {
  for (const Entry& e : entries_) delete e.item;
}

void SpareShareColumn::add_widget(QWidget* widget, int weight) {
  addChildWidget(widget);
  entries_.push_back({new QWidgetItem(widget), weight});
  invalidate();
}

void SpareShareColumn::addItem(QLayoutItem* item) { entries_.push_back({item, 1}); }

int SpareShareColumn::count() const { return static_cast<int>(entries_.size()); }

QLayoutItem* SpareShareColumn::itemAt(int index) const {
  return index >= 0 && index < count() ? entries_[index].item : nullptr;
}

// The caller owns the returned item from here on.
QLayoutItem* SpareShareColumn::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = entries_[index].item;
  entries_.erase(entries_.begin() + index);
  return item;
}

// Widest width, summed heights: items 100, 50 and 30 high with spacing 6 need 192 plus the
// margins.
QSize SpareShareColumn::total(QSize (QLayoutItem::*size)() const) const {
  int width = 0;
  int height = 0;
  for (const Entry& e : entries_) {
    const QSize s = (e.item->*size)();
    width = std::max(width, s.width());
    height += s.height();
  }
  if (!entries_.empty()) height += spacing() * (count() - 1);
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize SpareShareColumn::sizeHint() const { return total(&QLayoutItem::sizeHint); }
QSize SpareShareColumn::minimumSize() const { return total(&QLayoutItem::minimumSize); }

Qt::Orientations SpareShareColumn::expandingDirections() const {
  return Qt::Horizontal | Qt::Vertical;
}

void SpareShareColumn::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect area = rect.marginsRemoved(contentsMargins());
  std::vector<int> heights;
  int spare = area.height() - spacing() * std::max(0, count() - 1);
  int weights = 0;
  for (const Entry& e : entries_) {
    heights.push_back(e.item->sizeHint().height());
    spare -= heights.back();
    weights += e.weight;
  }
  if (spare >= 0 && weights > 0) {
    int given = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      // Integer division rounds down, so the last entry takes the rest, even at weight 0: 101
      // spare pixels at weights 1, 1, 1 go out as 33, 33 and 35.
      const int share = i + 1 == entries_.size() ? spare - given : spare * entries_[i].weight / weights;
      heights[i] += share;
      given += share;
    }
  } else {
    // With 30 pixels missing, a last item 20 above its minimum gives 20 and the one above it 10.
    // If all reach their minimum first, the column runs past the area.
    for (std::size_t i = entries_.size(); i-- > 0 && spare < 0;) {
      const int give = std::min(-spare, heights[i] - entries_[i].item->minimumSize().height());
      // A hint below the minimum makes this negative, and subtracting it would enlarge the item.
      if (give <= 0) continue;
      heights[i] -= give;
      spare += give;
    }
  }
  int y = area.top();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].item->setGeometry({area.left(), y, area.width(), heights[i]});
    y += heights[i] + spacing();
  }
}

}  // namespace vidprune
