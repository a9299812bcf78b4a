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
  // Differences from the frames 1, 2 and 3 before (mean absolute difference
  // of the grey pixels, 0..255); 0 where that frame does not exist.
  double diff1 = 0.0, diff2 = 0.0, diff3 = 0.0;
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

// Measures the frames of one decode in order, keeping the three pictures
// before the current one. Every picture is width × height grey bytes.
class FrameMeasurer {
 public:
  FrameMeasurer(int width, int height);
  FrameMeasure measure(double pts, std::span<const std::uint8_t> grey);

 private:
  int width_, height_;
  std::array<std::vector<std::uint8_t>, 3> before_;  // a ring: before_[newest_] is the frame before
  int newest_ = 0;
  int seen_ = 0;
  std::vector<std::uint32_t> columns_;  // differences from the frame before, per column of a row of blocks
};

}  // namespace vidprune
