#pragma once
// The inner loops of the Lanczos resampler (lanczos.cpp). They are compiled
// for plain x86-64 (SSE2) and, with GCC or Clang on x86-64, once more for
// x86-64-v3 (AVX2, FMA); row_kernels() gives the set the processor runs.
// Internal to media_tools.
#include <cstddef>
#include <cstdint>

namespace vidprune::lanczos {

struct RowKernels {
  // For each output pixel x < out_w: out[3x .. 3x+2] := the sums, per lane,
  // of spread[x * lanes + j] * wide[first[x] * 4 + j] over j < lanes, with
  // the four lanes of a pixel folded in groups (lanes is a multiple of 8;
  // pixels are four floats: R, G, B and a zero).
  void (*filter_row)(const int* first, int out_w, int lanes, const float* spread, const float* wide,
                     float* out);
  // out := the weighted sum of n >= 1 rows of len samples.
  void (*sum_byte_rows)(const std::uint8_t* const* rows, const float* w, int n, std::size_t len, float* out);
  void (*sum_float_rows)(const float* const* rows, const float* w, int n, std::size_t len, float* out);
  // Rounds to the nearest byte (halves up), clamped to 0..255.
  void (*store_bytes)(const float* in, std::size_t n, std::uint8_t* out);
};

const RowKernels& row_kernels();

}  // namespace vidprune::lanczos
