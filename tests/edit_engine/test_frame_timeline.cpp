#include "edit_engine/rules/frame_timeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media_tools/text/text.h"

namespace vidprune {
namespace {

constexpr double ntsc = 30000.0 / 1001.0;

TEST(FrameTimeline, CountsTheFramesThatStartBeforeTheEnd) {
  const struct {
    double fps, duration;
    std::int64_t count;
  } cases[] = {
      {25, 10, 250}, {25, 10.01, 251}, {ntsc, 3.003, 90}, {25, 0, 0}, {30, 20, 600},
  };
  for (const auto& c : cases) {
    const FrameTimeline t = FrameTimeline::constant_rate(c.fps, c.duration);
    EXPECT_TRUE(t.has_grid());
    EXPECT_EQ(t.count(), c.count) << c.duration << " s at " << c.fps;
  }
  for (double no_rate : {0.0, -25.0, 1e9}) {
    const FrameTimeline t = FrameTimeline::constant_rate(no_rate, 10);
    EXPECT_FALSE(t.has_grid());
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.nearest(3), 0);  // every rule names the first frame, as the job always counted
  }
}

TEST(FrameTimeline, FirstFrameFromAnInstantAsTrimDecides) {
  const struct {
    double seconds;
    double fps;
    std::int64_t frame;
  } cases[] = {
      {0, 25, 0},           {-3, 25, 0},         {0.04, 25, 1},       {0.0400004, 25, 1},
      {0.0400006, 25, 2},   {0.0399996, 25, 1},  {0.03, 25, 1},       {10, 25, 250},
      {9.99, 25, 250},      {9.95, 25, 249},     {1001.0 / 30000, ntsc, 1},
      {0.033367, ntsc, 1},  {0.033366, ntsc, 1}, {3.003, ntsc, 90},   {3.0031, ntsc, 91},
      {0.1, 30, 3},         {0.7, 10, 7},        {12.5, 25, 313},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameTimeline::constant_rate(c.fps, 1000).first_from(c.seconds), c.frame)
        << c.seconds << " s at " << c.fps;
  // Past the last frame: the end.
  EXPECT_EQ(FrameTimeline::constant_rate(25, 10).first_from(12), 250);
}

TEST(FrameTimeline, NearestFrameStartIsTheFrameARuleNames) {
  const struct {
    double seconds, fps, duration;
    std::int64_t frame;
  } cases[] = {
      {0.02, 25, 10, 0},   // 0.5 frames: halves go to the even index
      {0.06, 25, 10, 2},   // 1.5
      {0.1, 25, 10, 2},    // 2.5
      {1.02, 25, 10, 26},  // 25.5
      {10, ntsc, 20, 300},
      {12.5, 30, 20, 375},
      {-1, 25, 10, 0},
      {9.97, 25, 10, 249},   // in the last half frame: still the last frame, not one past it
      {9.999, 25, 10, 249},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameTimeline::constant_rate(c.fps, c.duration).nearest(c.seconds), c.frame)
        << c.seconds << " s at " << c.fps;
}

// The instant the preview is asked for, written to the millisecond as the
// grab writes it, lies after the start of the frame before and not after
// the frame's own start: the grab, which shows the first frame at or after
// it, shows exactly that frame. And each frame's start maps back to it.
TEST(FrameTimeline, EveryFrameHasAnInstantThatShowsItAndAStartThatNamesIt) {
  for (double fps : {25.0, ntsc, 30.0, 24000.0 / 1001.0, 60.0, 120.0, 0.5}) {
    const FrameTimeline t = FrameTimeline::constant_rate(fps, 200000 / fps);
    for (std::int64_t k = 0; k < t.count(); k += 97) {
      SCOPED_TRACE(::testing::Message() << "frame " << k << " at " << fps);
      const double written = *parse_double(format_fixed(t.picture_instant(k), 3));
      if (k > 0) {
        EXPECT_GT(written, t.start(k - 1));
      }
      EXPECT_LE(written, t.start(k));
      EXPECT_EQ(t.nearest(t.start(k)), k);
      EXPECT_EQ(t.nearest(*parse_double(format_fixed(t.start(k), 3))), k);  // as the time field shows it
      EXPECT_EQ(t.first_from(t.start(k)), k);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(FrameTimeline, HoldsTheInstantsOfTheVideo) {
  const FrameTimeline t = FrameTimeline::constant_rate(25, 10);
  const struct {
    double seconds;
    bool held;
  } cases[] = {
      {-0.001, false}, {0, true}, {5, true}, {9.998, true}, {10 - 0.000001, false}, {10, false}, {6039, false},
  };
  for (const auto& c : cases) EXPECT_EQ(t.holds(c.seconds), c.held) << c.seconds;
}

TEST(FrameTimeline, FramesNamedAreDistinctAndRefusedOutsideTheVideo) {
  const FrameTimeline t = FrameTimeline::constant_rate(25, 10);
  const std::vector<double> instants = {2.04, 0.06, 1.0, 0.1, 9.99};
  EXPECT_EQ(frames_named(instants, t), (std::vector<std::int64_t>{2, 25, 51, 249}));
  const struct {
    double seconds;
    const char* message;
  } refused[] = {
      {-1, "时间点 -1.000s 不在视频内（视频时长 00:10.000），无法删除该帧。"},
      {6039, "时间点 6039.000s 不在视频内（视频时长 00:10.000），无法删除该帧。"},
      {10, "时间点 10.000s 不在视频内（视频时长 00:10.000），无法删除该帧。"},
  };
  for (const auto& r : refused) {
    const std::vector<double> with_it = {1.0, r.seconds};
    try {
      frames_named(with_it, t);
      ADD_FAILURE() << r.seconds << " was taken";
    } catch (const FrameOutsideVideo& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

// Frame rules on the source after ranges were cut out of it: each names the
// same picture in what is left, and one inside a cut range is gone.
TEST(FrameTimeline, InstantsAfterACutNameTheSamePictures) {
  const struct {
    const char* name;
    double fps;
    std::vector<FrameSpan> kept;  // of a 20 s source
    std::vector<double> instants;
    std::vector<std::int64_t> frames_after;  // what the instants name in what is left
  } cases[] = {
      {"range after the rules", 25, {{0, 100}, {200, 500}}, {0.5, 1.0}, {12, 25}},
      {"range before the rules", 25, {{0, 25}, {50, 500}}, {2.5, 3.0}, {37, 50}},
      {"rules around a range, one inside", 25, {{0, 25}, {50, 500}}, {0.96, 1.5, 2.5}, {24, 37}},
      {"on the range's edges", 25, {{0, 25}, {50, 500}}, {1.0, 2.0}, {25}},  // 1.0 starts inside, 2.0 after
      {"12.5 s after a cut of 5 to 12 s", 30, {{0, 150}, {360, 600}}, {12.5}, {165}},
      {"between two ranges", 25, {{0, 25}, {50, 75}, {100, 500}}, {2.2, 3.5, 4.0}, {30, 50}},
      {"everything cut but the rules' frames", 25, {{0, 1}, {499, 500}}, {0, 19.96}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameTimeline source = FrameTimeline::constant_rate(c.fps, 20);
    EXPECT_EQ(frames_after_cut(c.instants, source, c.kept), c.frames_after);
  }
  const std::vector<FrameSpan> kept = {{0, 25}, {50, 500}};
  const std::vector<double> past_the_end = {1.5, 25.0};
  EXPECT_THROW(frames_after_cut(past_the_end, FrameTimeline::constant_rate(25, 20), kept), FrameOutsideVideo);
}

// A recording whose rate switches from 25 to 50 fps, then stalls for a
// third of a second (a screen recorder with nothing to record).
FrameTimeline uneven() { return FrameTimeline::timestamped({0, 0.04, 0.08, 0.10, 0.12, 0.45, 0.49}, 0.53, 0.6, 13); }

TEST(FrameTimeline, UnevenFramesAreNamedShownAndFoundByTheirOwnStarts) {
  const FrameTimeline t = uneven();
  EXPECT_TRUE(t.has_grid());
  EXPECT_FALSE(t.evenly_spaced());
  EXPECT_EQ(t.count(), 7);
  EXPECT_DOUBLE_EQ(t.start(7), 0.53);
  const struct {
    double seconds;
    std::int64_t nearest, first_from;
  } cases[] = {
      {-1, 0, 0},          {0.05, 1, 2},      {0.095, 3, 3},     {0.1, 3, 3},  {0.1000004, 3, 3},
      {0.1000006, 3, 4},   {0.28, 4, 5},      {0.3, 5, 5},       {0.5, 6, 7},  {0.58, 6, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.nearest(c.seconds), c.nearest) << c.seconds;
    EXPECT_EQ(t.first_from(c.seconds), c.first_from) << c.seconds;
  }
  // The preview's instant for each frame shows it, and its start names it.
  for (std::int64_t i = 0; i < t.count(); ++i) {
    EXPECT_EQ(t.first_from(t.picture_instant(i)), i);
    EXPECT_EQ(t.nearest(t.start(i)), i);
  }
  EXPECT_FALSE(FrameTimeline::timestamped({}, 0, 1, 25).has_grid());
}

TEST(FrameTimeline, UnevenFramesKeepTheirOwnDurationsAfterACut) {
  const std::vector<FrameSpan> kept = {{0, 2}, {4, 7}};  // frames 2 and 3 cut
  const FrameTimeline after = uneven().keeping(kept);
  EXPECT_FALSE(after.evenly_spaced());
  ASSERT_EQ(after.count(), 5);
  const double starts[] = {0, 0.04, 0.08, 0.41, 0.45, 0.49};  // frame 4 still lasts 0.33 s
  for (std::int64_t i = 0; i <= after.count(); ++i) EXPECT_NEAR(after.start(i), starts[i], 1e-9) << i;
  const double rules[] = {0.45, 0.09};  // frame 5 and the cut frame 2
  EXPECT_EQ(frames_after_cut(rules, uneven(), kept), std::vector<std::int64_t>{3});
}

}  // namespace
}  // namespace vidprune
