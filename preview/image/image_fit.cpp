// Shrinking a picture into a box while keeping its aspect ratio.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "preview/image/image.h"

namespace vidprune {
namespace {

// The whole number just below or just above num / den whose distance (as
// told by `farther(a, b)`: is a farther than b?) is smaller; the lower one on
// a tie; at least 1.
template <class Farther>
int round_aspect(std::int64_t num, std::int64_t den, Farther farther) {
  const std::int64_t lo = num / den;
  const std::int64_t hi = lo + (num % den != 0 ? 1 : 0);
  if (lo < 1) return 1;
  return static_cast<int>(farther(lo, hi) ? hi : lo);
}

}  // namespace

Size fit_inside(int w, int h, int box_w, int box_h) {
  if (w < 1 || h < 1 || box_w < 1 || box_h < 1)
    throw std::invalid_argument("图像尺寸和目标区域都必须至少为 1×1");
  if (w <= box_w && h <= box_h) return {w, h};
  const std::int64_t W = w, H = h, BW = box_w, BH = box_h;
  if (BW * H >= W * BH) {
    // Height fills the box; the width n is compared by |n/BH - W/H|.
    const auto dist = [&](std::int64_t n) { return std::llabs(n * H - W * BH); };
    return {round_aspect(W * BH, H, [&](auto a, auto b) { return dist(a) > dist(b); }), box_h};
  }
  // Width fills the box; the height n is compared by |BW/n - W/H|, that is
  // |BW*H - W*n| / (n*H); cross-multiplied to stay in whole numbers.
  const auto num = [&](std::int64_t n) { return std::llabs(BW * H - W * n); };
  return {box_w, round_aspect(H * BW, W, [&](auto a, auto b) { return num(a) * b > num(b) * a; })};
}

Image shrink_to_fit(const Image& src, int box_w, int box_h) {
  const Size s = fit_inside(src.width, src.height, box_w, box_h);
  if (s == Size{src.width, src.height}) return src;
  return resample_lanczos(src, s.width, s.height);
}

}  // namespace vidprune
