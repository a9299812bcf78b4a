#pragma once
// A list box as high as a number of text lines. When its pane is short it
// gives up to half of them, so that what stands below it stays in view
// before the pane has to scroll.
#include <QListWidget>

namespace vidprune {

class LinesListBox : public QListWidget {
 public:
  explicit LinesListBox(int lines, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int height_of(int lines) const;

  int lines_;
  int line_height_;
};

}  // namespace vidprune
