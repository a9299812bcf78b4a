/*
 * Checks how 16-bit samples become a lowest and highest 8-bit value for each time bucket.
 * Hand-made samples go through a gatherer in pieces, and the peaks that finish() returns are then
 * asked about spans of time. The reader tests go from a video file to the same kind of peaks, and
 * expect an empty result where no track can be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timeline_media/sound_peaks.h"

namespace vidprune {
namespace {

const std::string FIXTURES = VIDPRUNE_FIXTURE_DIR;

TEST(SoundPeaks, BucketsHoldTheirLowestAndHighestSample) {
  // 40 samples a bucket.
  const double bucket = 40.0 / SoundPeaks::RATE;
  std::vector<std::int16_t> samples;
  samples.insert(samples.end(), 40, 256);
  samples.insert(samples.end(), {-32768, 32767});
  samples.insert(samples.end(), 38, 0);
  // Half a bucket: finish() must still give it out as the third. Values are scaled by 256, so 256
  // becomes 1 and -512 becomes -2.
  samples.insert(samples.end(), 20, -512);
  PeakGatherer gatherer(bucket);
  // In two pieces, split inside a bucket.
  gatherer.add({samples.data(), 50});
  gatherer.add({samples.data() + 50, samples.size() - 50});
  const SoundPeaks peaks = gatherer.finish();
  EXPECT_EQ(peaks.low, (std::vector<std::int8_t>{1, -128, -2}));
  EXPECT_EQ(peaks.high, (std::vector<std::int8_t>{1, 127, -2}));
  // The magnitude of -128, one more than a signed byte can hold.
  EXPECT_EQ(peaks.loudest, 128);
  // A bucket counts whole once the span reaches into it, so 0 to 1.02 takes in bucket 1, while 0
  // to 1 stops short of it.
  const struct {
    double t0, t1;
    std::optional<std::pair<int, int>> expected;
  } cases[] = {
      {0, 1, {{1, 1}}},        {0, 1.02, {{-128, 127}}}, {2.2, 2.4, {{-2, -2}}},
      {0, 100, {{-128, 127}}}, {4, 6, std::nullopt},     {0.8, 0.8, std::nullopt},
  };
  // Times in buckets.
  for (const auto& c : cases) EXPECT_EQ(peaks.over(c.t0 * bucket, c.t1 * bucket), c.expected) << c.t0 << " " << c.t1;
}

TEST(SoundPeaks, LongVideosGetLongerBucketsWithinTheBound) {
  EXPECT_DOUBLE_EQ(peak_bucket_seconds(20 * 60), 0.005);
  const double ten_days = 10 * 24 * 3600.0;
  EXPECT_LE(ten_days / peak_bucket_seconds(ten_days), static_cast<double>(SoundPeaks::MAX_BUCKETS) + 1e-6);
}

// index25_gop50.mp4: 12 s with a 40 ms beep at half of full scale at each
// whole second, silence between.
TEST(SoundPeaksReader, BeepsLieWhereTheySound) {
  const auto peaks = read_sound_peaks(FIXTURES + "/index25_gop50.mp4", 0, 12.0);
  ASSERT_TRUE(peaks);
  EXPECT_NEAR(static_cast<double>(peaks->low.size()) * peaks->bucket_seconds, 12.0, 0.05);
  for (int second = 0; second < 12; ++second) {
    // Keeps 5 ms away from both edges of the beep. Half of full scale is about 64 here, so 40
    // leaves a margin.
    const auto beep = peaks->over(second + 0.005, second + 0.035);
    ASSERT_TRUE(beep);
    EXPECT_GT(beep->second, 40) << second;
    EXPECT_LT(beep->first, -40) << second;
    const auto quiet = peaks->over(second + 0.2, second + 0.8);
    ASSERT_TRUE(quiet);
    EXPECT_LE(std::max(-quiet->first, quiet->second), 2) << second;
  }
}

TEST(SoundPeaksReader, NoSuchTrackGivesNoPeaks) {
  EXPECT_FALSE(read_sound_peaks(FIXTURES + "/index25_noaudio.mp4", 0, 10.0));
  EXPECT_FALSE(read_sound_peaks(FIXTURES + "/index25_gop50.mp4", 1, 12.0));
  EXPECT_FALSE(read_sound_peaks(FIXTURES + "/nothing-here.mp4", 0, 1.0));
}

}  // namespace
}  // namespace vidprune
