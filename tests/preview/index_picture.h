#pragma once
// Reads the index that a picture of the index-coded fixtures shows: ten
// blocks across the width, bit k of the index in block k, least significant
// first, white = 1.
#include "preview/image/image.h"

namespace vidprune::testing {

inline int index_shown(const Image& im) {
  constexpr int blocks = 10;
  int index = 0;
  for (int k = 0; k < blocks; ++k) {
    const int x = (2 * k + 1) * im.width / (2 * blocks);
    const auto red = im.rgb[(static_cast<std::size_t>(im.height / 2) * im.width + x) * 3];
    if (red > 127) index |= 1 << k;
  }
  return index;
}

}  // namespace vidprune::testing
