#pragma once
// Pictures of the tool layer made displayable.
#include <QPixmap>

#include "preview/image/image.h"

namespace vidprune {

// A copy of the RGB picture that a label can show.
QPixmap to_pixmap(const Image& im);

}  // namespace vidprune
