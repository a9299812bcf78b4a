// Separable Lanczos-3 resampling, in float, rounded to bytes once at the end.
//
// Each axis gets a table of weights per output position, computed once. The
// vertical pass sums whole rows; the horizontal pass works on pixels widened
// to four lanes and sums two taps (eight lanes) per step (the loops are in
// lanczos_kernels.cpp). Filtering along x comes first when enlarging along y
// (a ring keeps the rows filtered along x that the vertical pass still
// needs), second when shrinking (each summed source row is then filtered
// along x).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "preview/image/image.h"
#include "preview/image/lanczos_kernels.h"

namespace vidprune {
namespace {

constexpr int kChannels = 3;
constexpr double kLobes = 3.0;

// sinc(x) * sinc(x / 3) on [-3, 3), with a single sine: for s = sin(pi x / 3),
// sin(pi x) = 3 s - 4 s^3.
double lanczos3(double x) {
  if (x < -kLobes || x >= kLobes) return 0.0;
  if (x == 0.0) return 1.0;
  const double s = std::sin(std::numbers::pi * x / kLobes);
  const double px = std::numbers::pi * x;
  return kLobes * s * s * (3.0 - 4.0 * s * s) / (px * px);
}

// For every output position: the first source index and `taps` normalised
// weights. Every output gets the same number of taps, a multiple of four:
// windows cut short at an edge are moved inward and padded with zero weights
// (past the edge of a very small picture too; such taps are never read).
struct AxisTaps {
  int taps = 0;
  std::vector<int> first;
  std::vector<float> weights;  // out_size * taps
};

AxisTaps axis_taps(int in_size, int out_size) {
  const double scale = static_cast<double>(in_size) / out_size;
  const double filter_scale = std::max(scale, 1.0);  // widen the kernel when shrinking
  const double support = kLobes * filter_scale;
  AxisTaps t;
  t.taps = (static_cast<int>(std::ceil(support)) * 2 + 1 + 3) / 4 * 4;
  t.first.resize(out_size);
  t.weights.assign(static_cast<std::size_t>(out_size) * t.taps, 0.0f);
  std::vector<double> w(t.taps);
  for (int i = 0; i < out_size; ++i) {
    const double center = (i + 0.5) * scale;
    const int lo = std::max(0, static_cast<int>(center - support + 0.5));
    const int hi = std::min(in_size, static_cast<int>(center + support + 0.5));
    const int first = std::max(0, std::min(lo, in_size - t.taps));
    double sum = 0.0;
    for (int k = 0; k < t.taps; ++k) {
      const int x = first + k;
      w[k] = (x >= lo && x < hi) ? lanczos3((x + 0.5 - center) / filter_scale) : 0.0;
      sum += w[k];
    }
    t.first[i] = first;
    float* out = &t.weights[static_cast<std::size_t>(i) * t.taps];
    for (int k = 0; k < t.taps; ++k) out[k] = static_cast<float>(sum != 0.0 ? w[k] / sum : 0.0);
  }
  return t;
}

// The filter along x, with its working memory.
class HorizontalPass {
 public:
  HorizontalPass(int in_w, int out_w) : taps_(axis_taps(in_w, out_w)), in_w_(in_w) {
    // Pixels past in_w and the fourth lane of each pixel stay zero.
    wide_.assign(static_cast<std::size_t>(std::max(in_w, taps_.taps)) * 4, 0.0f);
    // Each weight spread over the four lanes of its pixel.
    spread_.resize(taps_.weights.size() * 4);
    for (std::size_t i = 0; i < spread_.size(); ++i) spread_[i] = taps_.weights[i / 4];
  }

  // One row of in_w pixels (samples of type T) into out_w * 3 floats.
  template <class T>
  void run(const T* in, float* out) {
    for (int x = 0; x < in_w_; ++x)
      for (int c = 0; c < kChannels; ++c) wide_[x * 4 + c] = static_cast<float>(in[x * kChannels + c]);
    lanczos::row_kernels().filter_row(taps_.first.data(), static_cast<int>(taps_.first.size()), taps_.taps * 4,
                                      spread_.data(), wide_.data(), out);
  }

 private:
  AxisTaps taps_;
  int in_w_;
  std::vector<float> wide_;
  std::vector<float> spread_;
};

// The filter along y from rows of len samples of type T, `row_at(r)`
// giving row r (asked for in increasing order); `take_row(y, sum)` receives
// output row y as floats.
template <class T, class RowAt, class TakeRow>
void vertical_pass(const AxisTaps& t, std::size_t len, RowAt row_at, TakeRow take_row) {
  std::vector<float> sum(len), w(t.taps);
  std::vector<const T*> rows(t.taps);
  for (int y = 0; y < static_cast<int>(t.first.size()); ++y) {
    int n = 0;
    for (int k = 0; k < t.taps; ++k) {
      const float wk = t.weights[static_cast<std::size_t>(y) * t.taps + k];
      if (wk == 0.0f) continue;  // also every tap past the edge
      rows[n] = row_at(t.first[y] + k);
      w[n++] = wk;
    }
    if constexpr (std::is_same_v<T, std::uint8_t>)
      lanczos::row_kernels().sum_byte_rows(rows.data(), w.data(), n, len, sum.data());
    else
      lanczos::row_kernels().sum_float_rows(rows.data(), w.data(), n, len, sum.data());
    take_row(y, sum.data());
  }
}

// Rows filtered along x, each made once when first asked for and kept in a
// ring: the filter along y asks for rows in increasing order and needs at
// most `keep` consecutive ones at a time.
class FilteredRows {
 public:
  FilteredRows(const Image& src, HorizontalPass& horizontal, std::size_t len, int keep)
      : src_(src), horizontal_(horizontal), len_(len), keep_(keep), ring_(len * keep) {}

  const float* operator()(int r) {
    for (; next_ <= r; ++next_)
      horizontal_.run(&src_.rgb[static_cast<std::size_t>(next_) * src_.width * kChannels], slot(next_));
    return slot(r);
  }

 private:
  float* slot(int r) { return &ring_[(r % keep_) * len_]; }

  const Image& src_;
  HorizontalPass& horizontal_;
  std::size_t len_;
  int keep_;
  std::vector<float> ring_;
  int next_ = 0;
};

}  // namespace

Image resample_lanczos(const Image& src, int width, int height) {
  if (src.width < 1 || src.height < 1 ||
      src.rgb.size() != static_cast<std::size_t>(src.width) * src.height * kChannels)
    throw std::invalid_argument("图像为空或像素数据大小不符");
  if (width < 1 || height < 1) throw std::invalid_argument("缩放的目标尺寸必须至少为 1×1");

  const std::size_t src_len = static_cast<std::size_t>(src.width) * kChannels;
  const std::size_t out_len = static_cast<std::size_t>(width) * kChannels;
  Image out{width, height, std::vector<std::uint8_t>(out_len * height)};
  const auto src_row = [&](int r) { return &src.rgb[r * src_len]; };
  const auto out_row = [&](int y) { return &out.rgb[y * out_len]; };
  HorizontalPass horizontal(src.width, width);
  const AxisTaps ty = axis_taps(src.height, height);

  // A tap costs the horizontal pass more than the vertical one, so the
  // horizontal pass goes where it has fewer rows to filter: before the
  // vertical pass when enlarging along y, after it when shrinking.
  if (height >= src.height) {
    FilteredRows filtered(src, horizontal, out_len, ty.taps);
    vertical_pass<float>(ty, out_len, filtered, [&](int y, const float* sum) {
      lanczos::row_kernels().store_bytes(sum, out_len, out_row(y));
    });
  } else {
    std::vector<float> row(out_len);
    vertical_pass<std::uint8_t>(ty, src_len, src_row, [&](int y, const float* sum) {
      horizontal.run(sum, row.data());
      lanczos::row_kernels().store_bytes(row.data(), out_len, out_row(y));
    });
  }
  return out;
}

}  // namespace vidprune
