/*
 * Converts packed RGB pixels to a pixmap through a QImage that only borrows them.
 */
#include "desktop_app/widgets/image_pixmap.h"

#include <QImage>

namespace vidprune {

QPixmap to_pixmap(const Image& im) {
  // The stride is explicit because QImage otherwise expects 32-bit aligned rows; width 5 gives 15
  // bytes.
  const QImage view(im.rgb.data(), im.width, im.height, im.width * 3, QImage::Format_RGB888);
  return QPixmap::fromImage(view);  // copies the pixels
}

}  // namespace vidprune
