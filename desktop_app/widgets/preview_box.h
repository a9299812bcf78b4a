#pragma once
// The frame around the main preview. It asks for 760 x 430 whatever it
// shows, so a preview picture never changes the window's layout.
#include <QFrame>

class QLabel;

namespace vidprune {

class PreviewBox : public QFrame {
 public:
  explicit PreviewBox(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {760, 430}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

  // Fills the whole box; content centred; its own size never counts.
  QLabel* label() const { return label_; }

 private:
  QLabel* label_;
};

}  // namespace vidprune
