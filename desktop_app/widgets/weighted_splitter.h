#pragma once
// A side-by-side split pane whose panes share every change of its width by
// their weights (3 and 2: the left pane takes three fifths of a change). The
// user may still drag the divider; QSplitter alone would not keep a dragged
// split's growth in that ratio.
#include <QSplitter>

#include <vector>

namespace vidprune {

class WeightedSplitter : public QSplitter {
 public:
  explicit WeightedSplitter(std::vector<int> weights, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<int> weights_;  // one per pane, in order
};

}  // namespace vidprune
