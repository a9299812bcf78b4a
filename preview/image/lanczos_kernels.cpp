// Each loop is written once, as an always-inlined body, and compiled into a
// baseline function and, on x86-64, into one for x86-64-v3, where the
// compiler uses AVX registers and fused multiply-adds. Needs GCC or Clang
// (vector extension); the choice is made at run time, without ifunc, so it
// works on Windows (MinGW) as well.
#include "preview/image/lanczos_kernels.h"

#include <algorithm>
#include <cstring>

namespace vidprune::lanczos {
namespace {

// Eight floats worked on together: one AVX register or two SSE registers.
typedef float Lanes8 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void filter_row(const int* first, int out_w, int lanes, const float* spread,
                                              const float* wide, float* out) {
  for (int x = 0; x < out_w; ++x) {
    const float* w = spread + static_cast<std::size_t>(x) * lanes;
    const float* p = wide + static_cast<std::size_t>(first[x]) * 4;
    Lanes8 acc = {};
    for (int j = 0; j < lanes; j += 8) {  // two taps of a pixel per step
      Lanes8 wj, pj;
      std::memcpy(&wj, w + j, sizeof wj);
      std::memcpy(&pj, p + j, sizeof pj);
      acc += wj * pj;
    }
    for (int c = 0; c < 3; ++c) out[x * 3 + c] = acc[c] + acc[c + 4];
  }
}

// Two rows per sweep, to halve the loads and stores of `out`.
template <class T>
[[gnu::always_inline]] inline void sum_rows(const T* const* rows, const float* w, int n, std::size_t len,
                                            float* out) {
  int k = 0;
  if (n % 2 == 1) {
    for (std::size_t i = 0; i < len; ++i) out[i] = w[0] * static_cast<float>(rows[0][i]);
    k = 1;
  } else {
    for (std::size_t i = 0; i < len; ++i)
      out[i] = w[0] * static_cast<float>(rows[0][i]) + w[1] * static_cast<float>(rows[1][i]);
    k = 2;
  }
  for (; k < n; k += 2) {
    const T* a = rows[k];
    const T* b = rows[k + 1];
    const float wa = w[k], wb = w[k + 1];
    for (std::size_t i = 0; i < len; ++i)
      out[i] += wa * static_cast<float>(a[i]) + wb * static_cast<float>(b[i]);
  }
}

// The sums stay within a few hundred of 0..255, so the conversion to int
// cannot overflow; truncating x + 0.5 rounds halves up, and whatever lands
// below 0 is clamped anyway.
[[gnu::always_inline]] inline void store_bytes(const float* in, std::size_t n, std::uint8_t* out) {
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(in[i] + 0.5f), 0, 255));
}

namespace base {
void filter_row(const int* first, int out_w, int lanes, const float* spread, const float* wide, float* out) {
  lanczos::filter_row(first, out_w, lanes, spread, wide, out);
}
void sum_byte_rows(const std::uint8_t* const* rows, const float* w, int n, std::size_t len, float* out) {
  sum_rows(rows, w, n, len, out);
}
void sum_float_rows(const float* const* rows, const float* w, int n, std::size_t len, float* out) {
  sum_rows(rows, w, n, len, out);
}
void store_bytes(const float* in, std::size_t n, std::uint8_t* out) { lanczos::store_bytes(in, n, out); }
}  // namespace base

#if defined(__x86_64__)
#define VIDPRUNE_X86_64_V3 __attribute__((target("arch=x86-64-v3")))
namespace v3 {
VIDPRUNE_X86_64_V3 void filter_row(const int* first, int out_w, int lanes, const float* spread,
                                   const float* wide, float* out) {
  lanczos::filter_row(first, out_w, lanes, spread, wide, out);
}
VIDPRUNE_X86_64_V3 void sum_byte_rows(const std::uint8_t* const* rows, const float* w, int n, std::size_t len,
                                      float* out) {
  sum_rows(rows, w, n, len, out);
}
VIDPRUNE_X86_64_V3 void sum_float_rows(const float* const* rows, const float* w, int n, std::size_t len,
                                       float* out) {
  sum_rows(rows, w, n, len, out);
}
VIDPRUNE_X86_64_V3 void store_bytes(const float* in, std::size_t n, std::uint8_t* out) {
  lanczos::store_bytes(in, n, out);
}
}  // namespace v3
#endif

}  // namespace

const RowKernels& row_kernels() {
  static const RowKernels base_set{base::filter_row, base::sum_byte_rows, base::sum_float_rows, base::store_bytes};
#if defined(__x86_64__)
  static const RowKernels v3_set{v3::filter_row, v3::sum_byte_rows, v3::sum_float_rows, v3::store_bytes};
  static const bool has_v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (has_v3) return v3_set;
#endif
  return base_set;
}

}  // namespace vidprune::lanczos
