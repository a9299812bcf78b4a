/*
 * Reduces each grey picture to brightness figures and to its differences from up to three earlier
 * pictures. measure compares first and stores the picture afterwards, so frames must arrive in
 * order and each decode needs its own FrameMeasurer. The helpers read both pictures at the same
 * positions, so all must have the width and height given to the constructor.
 */
#include "edit_engine/detect/frame_measures.h"

#include <algorithm>
#include <cstdlib>

namespace vidprune {
namespace {

double mean_abs_diff(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int* peak = nullptr) {
  std::uint64_t sum = 0;
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(a[i] - b[i]);
    sum += static_cast<unsigned>(d);
    largest = std::max(largest, d);
  }
  if (peak) *peak = largest;
  return a.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(a.size());
}

double largest_block_diff(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int width, int height) {
  double largest = 0.0;
  for (int by = 0; by < BLOCK_GRID; ++by) {
    // Multiplying before dividing makes the blocks meet without gaps when the size is no multiple
    // of the grid: a height of 90 splits at 0, 11, 22, 33, 45 and so on.
    const int y0 = height * by / BLOCK_GRID, y1 = height * (by + 1) / BLOCK_GRID;
    for (int bx = 0; bx < BLOCK_GRID; ++bx) {
      const int x0 = width * bx / BLOCK_GRID, x1 = width * (bx + 1) / BLOCK_GRID;
      std::uint64_t sum = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * width + x;
          sum += static_cast<unsigned>(std::abs(a[i] - b[i]));
        }
      const int n = (y1 - y0) * (x1 - x0);
      // A side shorter than the grid gives some blocks no pixels; they are skipped to avoid
      // dividing by zero.
      if (n > 0) largest = std::max(largest, static_cast<double>(sum) / n);
    }
  }
  return largest;
}

}  // namespace

FrameMeasurer::FrameMeasurer(int width, int height) : width_(width), height_(height) {}

FrameMeasure FrameMeasurer::measure(double pts, std::span<const std::uint8_t> grey) {
  FrameMeasure m;
  m.pts = pts;
  std::uint64_t sum = 0, dark = 0;
  for (std::uint8_t v : grey) {
    sum += v;
    dark += v <= DARK_PIXEL;
  }
  if (!grey.empty()) {
    m.mean_luma = static_cast<double>(sum) / static_cast<double>(grey.size());
    m.dark_share = static_cast<double>(dark) / static_cast<double>(grey.size());
  }
  if (seen_ >= 1) {
    m.diff1 = mean_abs_diff(grey, before_[0], &m.peak_diff1);
    m.block_diff1 = largest_block_diff(grey, before_[0], width_, height_);
  }
  if (seen_ >= 2) m.diff2 = mean_abs_diff(grey, before_[1]);
  if (seen_ >= 3) m.diff3 = mean_abs_diff(grey, before_[2]);

  std::rotate(before_.rbegin(), before_.rbegin() + 1, before_.rend());  // the oldest becomes the newest slot
  before_[0].assign(grey.begin(), grey.end());
  // Counts the filled slots of before_, so it stops at 3.
  seen_ = std::min(seen_ + 1, 3);
  return m;
}

}  // namespace vidprune
