#pragma once
// Pictures of the tool layer made displayable.
#include <QPixmap>

#include "media_tools/image.h"

namespace vidprune {

// A copy of the RGB picture that a label can show.
QPixmap to_pixmap(const Image& im);

}  // namespace vidprune
