#pragma once
// What the detectors know of each decoded frame: a few numbers measured on
// its small grey picture and on its differences from the frames before it.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vidprune {

struct FrameMeasure {
  double pts = 0.0;         // the frame's start time in seconds
  double mean_luma = 0.0;   // 0..255
  double dark_share = 0.0;  // share of pixels at or below DARK_PIXEL
  // How far the picture's layout is from the frames 1, 2 and 3 before: the
  // mean absolute difference of the mean greys of its cells of about
  // CELL_SIZE × CELL_SIZE pixels (0..255), in which grain and encoding noise
  // average out while a frame from elsewhere still differs all over; 0
  // where that frame does not exist.
  double cell_diff1 = 0.0, cell_diff2 = 0.0, cell_diff3 = 0.0;
  // The largest mean absolute difference from the frame before over the
  // blocks of a grid: a change in one corner (a cursor, a ticking clock)
  // that the whole-picture mean would drown shows here.
  double block_diff1 = 0.0;
  // The largest difference of a single pixel from the frame before: a moved
  // mouse pointer changes a few pixels a lot, encoding noise many a little.
  int peak_diff1 = 0;
};

// A pixel this dark counts as black (grey 0..255): ffmpeg's blackdetect
// takes 10 % of the range above black.
inline constexpr int DARK_PIXEL = 32;

// The grid of blocks that block_diff1 looks at: BLOCK_GRID × BLOCK_GRID.
inline constexpr int BLOCK_GRID = 8;

// The cells that cell_diff1..3 compare are CELL_SIZE pixels wide and high,
// or a little more where the picture is not a multiple of it.
inline constexpr int CELL_SIZE = 8;

// Measures the frames of one decode in order, keeping the picture before
// the current one and the cells of the three before. Every picture is
// width × height grey bytes.
class FrameMeasurer {
 public:
  FrameMeasurer(int width, int height);
  FrameMeasure measure(double pts, std::span<const std::uint8_t> grey);

 private:
  int width_, height_;
  int cells_x_, cells_y_;
  std::vector<std::uint8_t> before_;                 // the picture before
  std::array<std::vector<double>, 3> cells_before_;  // a ring of the cells' mean greys of the three frames before
  int newest_ = 0;                                   // cells_before_[newest_] is the frame before
  std::vector<double> cells_;                        // this frame's, while it is measured
  int seen_ = 0;
  std::vector<std::uint32_t> columns_;  // differences from the frame before, per column of a row of blocks
};

}  // namespace vidprune
