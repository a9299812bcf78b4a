/*
 * Pins down, in whole frame numbers, which frames survive a cut. Ranges in seconds and lists of
 * dropped frames both become the same thing: sorted, half-open spans of kept frames, with an empty
 * list when nothing is left. The last test turns such spans back into seconds on the same
 * timeline.
 */
#include "edit_engine/rules/frame_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vidprune {

// Has to stand in the namespace of FrameSpan, outside the unnamed one, for GoogleTest to find it
// by argument-dependent lookup and print spans readably in failures.
void PrintTo(const FrameSpan& s, std::ostream* os) { *os << "[" << s.begin << ", " << s.end << ")"; }

namespace {

using Spans = std::vector<FrameSpan>;

// A frame goes when its start lies in the cut: 1 s to 2 s takes frames 25 to 49, as frame 50
// starts at 2 s.
TEST(FrameGrid, KeptSpansForRanges) {
  // 10 s at 25 fps: 250 frames.
  const FrameTimeline frames = FrameTimeline::constant_rate(25, 10);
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
  for (const auto& c : cases) EXPECT_EQ(kept_spans_for_ranges(c.cut, frames), c.kept);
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

TEST(FrameGrid, SpanTimes) {
  const Spans spans = {{0, 25}, {50, 250}};
  EXPECT_EQ(span_times(spans, FrameTimeline::constant_rate(25, 10)), (std::vector<TimeRange>{{0, 1}, {2, 10}}));
}

}  // namespace
}  // namespace vidprune
