/*
 * Sets up a frame filled by one centred label, which follows the frame's size instead of driving
 * it.
 */
#include "desktop_app/widgets/preview_box.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vidprune {

PreviewBox::PreviewBox(QWidget* parent) : QFrame(parent), label_(new QLabel(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Ignored drops the label's size hint, so a large pixmap or long text cannot push the layout.
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  label_->setAlignment(Qt::AlignCenter);
  label_->setTextFormat(Qt::PlainText);  // error texts from ffmpeg are never markup
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label_);
}

}  // namespace vidprune
