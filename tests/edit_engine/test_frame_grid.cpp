#include "edit_engine/rules/frame_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vidprune {

void PrintTo(const FrameSpan& s, std::ostream* os) { *os << "[" << s.begin << ", " << s.end << ")"; }

namespace {

using Spans = std::vector<FrameSpan>;
constexpr double ntsc = 30000.0 / 1001.0;

TEST(FrameGrid, FirstFrameFromAnInstant) {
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
    EXPECT_EQ(first_frame_from(c.seconds, c.fps), c.frame) << c.seconds << " s at " << c.fps;
}

TEST(FrameGrid, EveryFrameTimeMapsBackToItsFrame) {
  for (double fps : {25.0, ntsc, 24000.0 / 1001.0, 60.0, 0.5})
    for (std::int64_t k = 0; k < 20000; k += 7) EXPECT_EQ(first_frame_from(frame_time(k, fps), fps), k) << fps;
}

TEST(FrameGrid, KeptSpansForRanges) {
  // 10 s at 25 fps: 250 frames.
  const struct {
    std::vector<TimeRange> cut;
    Spans kept;
  } cases[] = {
      {{{10, 12.5}}, {{0, 250}}},                          // nothing starts there
      {{{1, 2}}, {{0, 25}, {50, 250}}},
      {{{0, 1}}, {{25, 250}}},
      {{{9, 10}}, {{0, 225}}},
      {{{0.01, 0.05}}, {{0, 1}, {2, 250}}},                // mid-frame ends: frame 1 starts inside
      {{{0.01, 0.03}}, {{0, 250}}},                        // no frame starts inside
      {{{0.05, 0.09}, {0.13, 0.17}}, {{0, 2}, {3, 4}, {5, 250}}},
      {{{0, 9.99}}, {}},                                    // ends inside the last frame
      {{{0, 10}}, {}},
      {{{0.04, 0.0400004}}, {{0, 250}}},                    // shorter than a microsecond
  };
  for (const auto& c : cases) EXPECT_EQ(kept_spans_for_ranges(c.cut, 25, 250), c.kept);
}

TEST(FrameGrid, KeptSpansForDrops) {
  const struct {
    std::vector<std::int64_t> drops;
    Spans kept;
  } cases[] = {
      {{}, {{0, 10}}},
      {{0}, {{1, 10}}},
      {{9}, {{0, 9}}},
      {{3, 4, 5}, {{0, 3}, {6, 10}}},
      {{1, 3, 10, 12}, {{0, 1}, {2, 3}, {4, 10}}},  // past the end: ignored
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(kept_spans_for_drops(c.drops, 10), c.kept);
}

TEST(FrameGrid, FrameCountAndSpanTimes) {
  EXPECT_EQ(frame_count(10, 25), 250);
  EXPECT_EQ(frame_count(10.01, 25), 251);
  EXPECT_EQ(frame_count(3.003, ntsc), 90);
  EXPECT_EQ(frame_count(0, 25), 0);
  const Spans spans = {{0, 25}, {50, 250}};
  EXPECT_EQ(span_times(spans, 25), (std::vector<TimeRange>{{0, 1}, {2, 10}}));
}

}  // namespace
}  // namespace vidprune
