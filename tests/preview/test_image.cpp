#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "preview/image/image.h"
#include "tests/media_tools/test_jpeg.h"

namespace vidprune {
namespace {

Image noise(int w, int h, unsigned seed) {
  Image im{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
  std::mt19937 gen(seed);
  for (auto& b : im.rgb) b = static_cast<std::uint8_t>(gen());
  return im;
}

// The textbook definition, written out for clarity rather than speed:
// Lanczos-3 kernel sinc(x) sinc(x/3), widened by the scale when shrinking,
// pixel centres at i + 0.5, each axis' weights normalised, every source
// pixel visited for every output pixel.
double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

std::vector<std::vector<double>> reference_weights(int in, int out) {
  const double scale = double(in) / out, widen = std::max(1.0, scale);
  std::vector<std::vector<double>> w(out, std::vector<double>(in));
  for (int o = 0; o < out; ++o) {
    double sum = 0;
    for (int i = 0; i < in; ++i) {
      const double x = (i + 0.5 - (o + 0.5) * scale) / widen;
      w[o][i] = std::abs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0;
      sum += w[o][i];
    }
    for (double& v : w[o]) v /= sum;
  }
  return w;
}

Image reference_resample(const Image& src, int width, int height) {
  const auto wx = reference_weights(src.width, width), wy = reference_weights(src.height, height);
  Image out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (int sy = 0; sy < src.height; ++sy)
          for (int sx = 0; sx < src.width; ++sx)
            v += wy[y][sy] * wx[x][sx] * src.rgb[(static_cast<std::size_t>(sy) * src.width + sx) * 3 + c];
        out.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
            static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
      }
  return out;
}

// Float sums may round a value lying at .5 the other way; nothing more.
void expect_matches_reference(const Image& src, int w, int h) {
  const Image got = resample_lanczos(src, w, h);
  const Image want = reference_resample(src, w, h);
  ASSERT_EQ(got.width, w);
  ASSERT_EQ(got.height, h);
  ASSERT_EQ(got.rgb.size(), want.rgb.size());
  std::size_t off_by_one = 0;
  for (std::size_t i = 0; i < want.rgb.size(); ++i) {
    ASSERT_LE(std::abs(got.rgb[i] - want.rgb[i]), 1) << "sample " << i;
    off_by_one += got.rgb[i] != want.rgb[i];
  }
  EXPECT_LE(off_by_one, std::max<std::size_t>(2, want.rgb.size() / 100));
}

struct ResampleCase {
  int src_w, src_h, dst_w, dst_h;
  friend std::ostream& operator<<(std::ostream& os, const ResampleCase& c) {
    return os << c.src_w << "x" << c.src_h << " -> " << c.dst_w << "x" << c.dst_h;
  }
};

class ResampleLanczos : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(ResampleLanczos, MatchesTheDirectDefinition) {
  const auto [sw, sh, dw, dh] = GetParam();
  expect_matches_reference(noise(sw, sh, static_cast<unsigned>(sw * 1000 + sh)), dw, dh);
}

TEST_P(ResampleLanczos, KeepsAPlainColourPlain) {
  const auto [sw, sh, dw, dh] = GetParam();
  for (const std::uint8_t v : {0, 1, 128, 254, 255}) {
    const Image src{sw, sh, std::vector<std::uint8_t>(static_cast<std::size_t>(sw) * sh * 3, v)};
    const Image got = resample_lanczos(src, dw, dh);
    EXPECT_TRUE(std::all_of(got.rgb.begin(), got.rgb.end(), [&](std::uint8_t b) { return b == v; }))
        << "value " << int(v);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResampleLanczos,
    ::testing::Values(ResampleCase{7, 5, 16, 11},    // enlarge both ways
                      ResampleCase{48, 27, 11, 6},   // shrink both ways (wide kernel)
                      ResampleCase{40, 6, 9, 17},    // shrink x, enlarge y
                      ResampleCase{6, 40, 17, 9},    // enlarge x, shrink y
                      ResampleCase{12, 9, 12, 4},    // one axis unchanged
                      ResampleCase{13, 10, 13, 10},  // same size
                      ResampleCase{1, 1, 3, 2},      // a single pixel
                      ResampleCase{3, 2, 1, 1},      // down to a single pixel
                      ResampleCase{200, 3, 3, 5}));  // kernel far wider than the picture

TEST(ResampleLanczosEdges, RingingAtHardEdgesIsClampedNotWrapped) {
  // Black and white halves: Lanczos overshoots beside the edge, which must
  // end at 0 and 255 rather than wrap around.
  Image src{8, 2, std::vector<std::uint8_t>(8 * 2 * 3)};
  for (int y = 0; y < 2; ++y) std::fill_n(src.rgb.begin() + (y * 8 + 4) * 3, 12, 255);
  expect_matches_reference(src, 40, 3);
  const Image got = resample_lanczos(src, 40, 3);
  EXPECT_EQ(got.rgb.front(), 0);
  EXPECT_EQ(got.rgb.back(), 255);
}

TEST(ResampleLanczosEdges, RejectsBadSizes) {
  const Image ok = noise(4, 4, 1);
  EXPECT_THROW(resample_lanczos(ok, 0, 4), std::invalid_argument);
  EXPECT_THROW(resample_lanczos(ok, 4, -1), std::invalid_argument);
  EXPECT_THROW(resample_lanczos(Image{}, 4, 4), std::invalid_argument);
  EXPECT_THROW(resample_lanczos(Image{4, 4, std::vector<std::uint8_t>(10)}, 2, 2), std::invalid_argument);
}

struct FitCase {
  int w, h, box_w, box_h;
  Size want;
};

TEST(FitInside, FollowsTheAspectRule) {
  const FitCase cases[] = {
      {480, 270, 480, 270, {480, 270}},    // exactly the box
      {1920, 1080, 480, 270, {480, 270}},  // same ratio, shrunk
      {320, 240, 480, 270, {320, 240}},    // fits: unchanged, never enlarged
      {1, 1, 480, 270, {1, 1}},
      {480, 360, 480, 270, {360, 270}},    // 4:3, height fills the box
      {152, 270, 480, 270, {152, 270}},    // portrait that fits
      {607, 1080, 480, 270, {152, 270}},   // 151.75 -> 152
      {1080, 1920, 480, 270, {152, 270}},  // 151.875: 152 is closer than 151
      {500, 100, 480, 270, {480, 96}},     // width fills the box
      {4000, 1, 480, 270, {480, 1}},       // height would be 0.12: at least 1
      {1, 4000, 480, 270, {1, 270}},       // width would be 0.07: at least 1
      {481, 270, 480, 270, {480, 269}},    // 269.44: 269 is closer
      {270, 481, 270, 480, {269, 480}},
      // Ties go to the lower side. Width 2.5: 2 and 3 are equally far.
      {5, 2, 480, 1, {2, 1}},
      // Height 1.333: ratio 2/1 and 2/2 are both 0.5 away from 1.5.
      {3, 2, 2, 2, {2, 1}},
  };
  for (const FitCase& c : cases)
    EXPECT_EQ(fit_inside(c.w, c.h, c.box_w, c.box_h), c.want)
        << c.w << "x" << c.h << " in " << c.box_w << "x" << c.box_h;
}

TEST(FitInside, RejectsEmptySizes) {
  EXPECT_THROW(fit_inside(0, 10, 480, 270), std::invalid_argument);
  EXPECT_THROW(fit_inside(10, 10, 480, 0), std::invalid_argument);
}

TEST(ShrinkToFit, ResamplesOnlyWhatDoesNotFit) {
  const Image small = noise(300, 200, 2);
  EXPECT_EQ(shrink_to_fit(small, 480, 270).rgb, small.rgb);
  const Image big = noise(960, 720, 3);
  const Image got = shrink_to_fit(big, 480, 270);
  EXPECT_EQ(Size(got.width, got.height), Size(360, 270));
  EXPECT_EQ(got.rgb, resample_lanczos(big, 360, 270).rgb);
}

// The pixel at (x, y) as r, g, b.
std::vector<int> pixel(const Image& im, int x, int y) {
  const std::uint8_t* p = &im.rgb[(static_cast<std::size_t>(y) * im.width + x) * 3];
  return {p[0], p[1], p[2]};
}

void expect_near_colour(const std::vector<int>& got, const std::vector<int>& want) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 12) << "channel " << c;
}

TEST(DecodeJpeg, DecodesToRgb) {
  const Image im = decode_jpeg(testing::make_jpeg(64, 48));
  ASSERT_EQ(im.width, 64);
  ASSERT_EQ(im.height, 48);
  ASSERT_EQ(im.rgb.size(), 64u * 48 * 3);
  expect_near_colour(pixel(im, 10, 5), {220, 20, 20});
  expect_near_colour(pixel(im, 50, 40), {20, 20, 220});
}

TEST(DecodeJpeg, AnUnreadableHeaderThrowsTheDecodersMessage) {
  const std::string cut_in_header = testing::make_jpeg(16, 16).substr(0, 20);
  for (const std::string& bytes : {std::string(), std::string("not a jpeg at all"), cut_in_header}) {
    try {
      decode_jpeg(bytes);
      ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
    } catch (const std::runtime_error& e) {
      EXPECT_STRNE(e.what(), "");
    }
  }
}

TEST(DecodeJpeg, ACutOffStreamKeepsWhatWasDecoded) {
  const std::string jpeg = testing::make_jpeg(256, 256);
  const Image im = decode_jpeg(jpeg.substr(0, jpeg.size() * 2 / 5));
  ASSERT_EQ(im.width, 256);
  ASSERT_EQ(im.height, 256);
  // The top rows arrived; the rows that never did are there, whatever they hold.
  expect_near_colour(pixel(im, 100, 4), {220, 20, 20});
}

}  // namespace
}  // namespace vidprune
