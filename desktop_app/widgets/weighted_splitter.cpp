#include "desktop_app/widgets/weighted_splitter.h"

#include <QResizeEvent>

#include <numeric>

namespace vidprune {

WeightedSplitter::WeightedSplitter(std::vector<int> weights, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), weights_(std::move(weights)) {
  setChildrenCollapsible(false);
}

void WeightedSplitter::resizeEvent(QResizeEvent* event) {
  QList<int> before = sizes();
  QSplitter::resizeEvent(event);
  const int delta = event->size().width() - event->oldSize().width();
  // The first layout, or a pane list that does not match the weights: keep
  // QSplitter's own sharing.
  if (event->oldSize().width() <= 0 || delta == 0 ||
      before.size() != static_cast<qsizetype>(weights_.size()))
    return;
  const int total = std::accumulate(weights_.begin(), weights_.end(), 0);
  int given = 0;
  for (qsizetype i = 0; i + 1 < before.size(); ++i) {
    const int share = delta * weights_[i] / total;
    before[i] += share;
    given += share;
  }
  before.back() += delta - given;  // the rounding rest
  setSizes(before);
}

}  // namespace vidprune
