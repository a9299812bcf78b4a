#include "edit_engine/detect/frame_measures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vidprune {
namespace {

// The row loops below are each one simple idiom, which the compiler turns
// into vector code (the sums of absolute differences into psadbw); a row is
// at most a few thousand pixels, so 32-bit sums cannot overflow.

std::uint32_t abs_diff_sum(const std::uint8_t* a, const std::uint8_t* b, int n) {
  std::uint32_t sum = 0;
  for (int x = 0; x < n; ++x) sum += static_cast<std::uint32_t>(std::abs(a[x] - b[x]));
  return sum;
}

std::uint32_t luma_sum(const std::uint8_t* a, int n) {
  std::uint32_t sum = 0;
  for (int x = 0; x < n; ++x) sum += a[x];
  return sum;
}

std::uint32_t dark_count(const std::uint8_t* a, int n) {
  std::uint32_t count = 0;
  for (int x = 0; x < n; ++x) count += a[x] <= DARK_PIXEL ? 1u : 0u;
  return count;
}

// Adds each pixel's difference from the frame before to its column; returns
// the largest difference.
int add_to_columns(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t* columns, int n) {
  int peak = 0;
  for (int x = 0; x < n; ++x) {
    const int d = std::abs(a[x] - b[x]);
    columns[x] += static_cast<std::uint32_t>(d);
    peak = std::max(peak, d);
  }
  return peak;
}

}  // namespace

FrameMeasurer::FrameMeasurer(int width, int height)
    : width_(width), height_(height), columns_(static_cast<std::size_t>(std::max(width, 0))) {
  for (auto& picture : before_) picture.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

FrameMeasure FrameMeasurer::measure(double pts, std::span<const std::uint8_t> grey) {
  const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  FrameMeasure m;
  m.pts = pts;
  if (grey.size() != size) throw std::invalid_argument("a picture of another size than the measurer's");
  if (size == 0) return m;

  // The frames before that do not exist yet are this frame itself: no
  // difference, and none is reported.
  const std::uint8_t* before[3];
  for (int k = 0; k < 3; ++k) before[k] = k < seen_ ? before_[(newest_ + 3 - k) % 3].data() : grey.data();

  std::uint64_t luma = 0, dark = 0, diff[3] = {0, 0, 0};
  int peak = 0;
  double largest_block = 0.0;
  for (int by = 0; by < BLOCK_GRID; ++by) {
    const int y0 = height_ * by / BLOCK_GRID, y1 = height_ * (by + 1) / BLOCK_GRID;
    std::fill(columns_.begin(), columns_.end(), 0u);
    for (int y = y0; y < y1; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
      const std::uint8_t* row = grey.data() + at;
      luma += luma_sum(row, width_);
      dark += dark_count(row, width_);
      peak = std::max(peak, add_to_columns(row, before[0] + at, columns_.data(), width_));
      for (int k = 1; k < 3; ++k) diff[k] += abs_diff_sum(row, before[k] + at, width_);
    }
    // The blocks of a row cover all its columns: their sums add up to the
    // difference from the frame before.
    for (int bx = 0; bx < BLOCK_GRID; ++bx) {
      const int x0 = width_ * bx / BLOCK_GRID, x1 = width_ * (bx + 1) / BLOCK_GRID;
      std::uint64_t block = 0;
      for (int x = x0; x < x1; ++x) block += columns_[x];
      diff[0] += block;
      const int pixels = (y1 - y0) * (x1 - x0);
      if (pixels > 0) largest_block = std::max(largest_block, static_cast<double>(block) / pixels);
    }
  }

  const double n = static_cast<double>(size);
  m.mean_luma = static_cast<double>(luma) / n;
  m.dark_share = static_cast<double>(dark) / n;
  if (seen_ >= 1) {
    m.diff1 = static_cast<double>(diff[0]) / n;
    m.block_diff1 = largest_block;
    m.peak_diff1 = peak;
  }
  if (seen_ >= 2) m.diff2 = static_cast<double>(diff[1]) / n;
  if (seen_ >= 3) m.diff3 = static_cast<double>(diff[2]) / n;

  newest_ = (newest_ + 1) % 3;  // the oldest picture's place takes this one
  std::memcpy(before_[newest_].data(), grey.data(), size);
  seen_ = std::min(seen_ + 1, 3);
  return m;
}

}  // namespace vidprune
