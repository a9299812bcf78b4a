#pragma once
// A decoded RGB picture and the resampling the preview needs.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vidprune {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom
};

// Lanczos-3, separable; when shrinking the support widens with the scale (as
// Pillow does), so every source pixel contributes. Throws
// std::invalid_argument for an empty source, a pixel buffer of the wrong size
// or a target size below 1.
Image resample_lanczos(const Image& src, int width, int height);

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The size of a w x h picture shrunk to fit inside box_w x box_h, keeping
// its aspect ratio; a picture that fits is returned unchanged (never
// enlarged). The side that does not touch the box is the whole number below
// or above the exact value whose ratio is closer (the lower on a tie), at
// least 1. Throws std::invalid_argument for a size or box below 1.
Size fit_inside(int w, int h, int box_w, int box_h);

// The picture shrunk by fit_inside (returned as is when it already fits).
Image shrink_to_fit(const Image& src, int box_w, int box_h);

// Decodes a JPEG from memory into RGB. A header that cannot be read throws
// std::runtime_error with the decoder's message; pixel data that decodes only
// in part is kept (rows never reached stay black).
Image decode_jpeg(std::string_view bytes);

}  // namespace vidprune
