#include "edit_engine/detect/frame_measures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vidprune {
namespace {

// The row loops below are each one simple idiom, which the compiler turns
// into vector code; a row is at most a few thousand pixels, so 32-bit sums
// cannot overflow.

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

void add_row(const std::uint8_t* a, std::uint32_t* columns, int n) {
  for (int x = 0; x < n; ++x) columns[x] += a[x];
}

// The mean grey of each cell, row by row of cells: the rows of a row of
// cells are summed per column first, as one loop over each row.
void cell_means(const std::uint8_t* grey, int width, int height, int cells_x, int cells_y,
                std::vector<std::uint32_t>& columns, std::vector<double>& out) {
  for (int cy = 0; cy < cells_y; ++cy) {
    const int y0 = height * cy / cells_y, y1 = height * (cy + 1) / cells_y;
    std::fill(columns.begin(), columns.end(), 0u);
    for (int y = y0; y < y1; ++y) add_row(grey + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), columns.data(), width);
    for (int cx = 0; cx < cells_x; ++cx) {
      const int x0 = width * cx / cells_x, x1 = width * (cx + 1) / cells_x;
      std::uint64_t sum = 0;
      for (int x = x0; x < x1; ++x) sum += columns[x];
      out[static_cast<std::size_t>(cy) * cells_x + cx] = static_cast<double>(sum) / ((y1 - y0) * (x1 - x0));
    }
  }
}

double mean_abs_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

}  // namespace

FrameMeasurer::FrameMeasurer(int width, int height)
    : width_(width),
      height_(height),
      cells_x_(std::max(1, width / CELL_SIZE)),
      cells_y_(std::max(1, height / CELL_SIZE)),
      before_(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0))),
      columns_(static_cast<std::size_t>(std::max(width, 0))) {
  for (auto& cells : cells_before_) cells.assign(static_cast<std::size_t>(cells_x_) * cells_y_, 0.0);
  cells_.assign(static_cast<std::size_t>(cells_x_) * cells_y_, 0.0);
}

FrameMeasure FrameMeasurer::measure(double pts, std::span<const std::uint8_t> grey) {
  const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  FrameMeasure m;
  m.pts = pts;
  if (grey.size() != size) throw std::invalid_argument("a picture of another size than the measurer's");
  if (size == 0) return m;

  // The frame before, while it does not exist yet, is this frame itself: no
  // difference, and none is reported.
  const std::uint8_t* before = seen_ >= 1 ? before_.data() : grey.data();

  std::uint64_t luma = 0, dark = 0;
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
      peak = std::max(peak, add_to_columns(row, before + at, columns_.data(), width_));
    }
    for (int bx = 0; bx < BLOCK_GRID; ++bx) {
      const int x0 = width_ * bx / BLOCK_GRID, x1 = width_ * (bx + 1) / BLOCK_GRID;
      std::uint64_t block = 0;
      for (int x = x0; x < x1; ++x) block += columns_[x];
      const int pixels = (y1 - y0) * (x1 - x0);
      if (pixels > 0) largest_block = std::max(largest_block, static_cast<double>(block) / pixels);
    }
  }

  cell_means(grey.data(), width_, height_, cells_x_, cells_y_, columns_, cells_);  // the blocks are done with columns_

  const double n = static_cast<double>(size);
  m.mean_luma = static_cast<double>(luma) / n;
  m.dark_share = static_cast<double>(dark) / n;
  if (seen_ >= 1) {
    m.block_diff1 = largest_block;
    m.peak_diff1 = peak;
  }
  double* cell_diffs[3] = {&m.cell_diff1, &m.cell_diff2, &m.cell_diff3};
  for (int k = 0; k < seen_; ++k) *cell_diffs[k] = mean_abs_diff(cells_, cells_before_[(newest_ + 3 - k) % 3]);

  newest_ = (newest_ + 1) % 3;  // the oldest frame's place takes this one
  std::swap(cells_before_[newest_], cells_);
  std::memcpy(before_.data(), grey.data(), size);
  seen_ = std::min(seen_ + 1, 3);
  return m;
}

}  // namespace vidprune
