// The timeline's one mapping between pixels and frames, at every zoom.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop_app/timeline/timeline_scale.h"

namespace vidprune {
namespace {

struct Video {
  std::int64_t frames;
  int width;
};
// A 20-minute video at 30 fps (one pixel is many frames), a short one, one
// of fewer frames than a full zoom fills, a single frame.
constexpr Video VIDEOS[] = {{36000, 837}, {300, 600}, {5, 800}, {1, 300}};

// Every zoom from the whole video to the closest, in steps of 1.5.
std::vector<TimelineScale> every_zoom(const Video& v) {
  std::vector<TimelineScale> zooms{TimelineScale::whole(v.frames, v.width)};
  while (zooms.back().per_frame() < TimelineScale::MAX_PER_FRAME)
    zooms.push_back(zooms.back().zoomed(1.5, v.width * 0.37));
  return zooms;
}

TEST(TimelineScale, EveryPixelIsTheFrameDrawnThereAtEveryZoom) {
  for (const Video& v : VIDEOS) {
    for (const TimelineScale& s : every_zoom(v)) {
      for (double x = 0; x < v.width; x += 0.25) {
        const std::int64_t f = s.frame_at(x);
        ASSERT_GE(f, 0);
        ASSERT_LT(f, v.frames);
        if (x >= s.x_of(static_cast<double>(v.frames))) continue;  // past the video's drawing
        ASSERT_TRUE(s.x_of(f) <= x + 1e-9 && x < s.x_of(f + 1) + 1e-9) << v.frames << " " << s.per_frame() << " " << x;
        // The nearest frame boundary: every edge lands on a frame start.
        const std::int64_t b = s.boundary_at(x);
        ASSERT_LE(std::abs(s.x_of(static_cast<double>(b)) - x), s.per_frame() / 2 + 1e-9);
      }
      // Each visible frame's own cell maps back to it.
      for (std::int64_t i = s.first_visible(); i < s.end_visible(); ++i) {
        const double mid = s.x_of(i + 0.5);
        if (mid >= 0 && mid < v.width) {
          ASSERT_EQ(s.frame_at(mid), i);
        }
      }
    }
  }
}

TEST(TimelineScale, WholeVideoAndClosestZoom) {
  const TimelineScale whole = TimelineScale::whole(36000, 837);
  EXPECT_TRUE(whole.shows_whole());
  EXPECT_DOUBLE_EQ(whole.per_frame(), 837.0 / 36000);
  EXPECT_EQ(whole.first_visible(), 0);
  EXPECT_EQ(whole.end_visible(), 36000);
  EXPECT_EQ(whole.frame_at(836.99), 35999);
  EXPECT_EQ(whole.boundary_at(837), 36000);
  // Zooming out past the whole video stays on it; in, stops at the closest.
  EXPECT_EQ(whole.zoomed(0.1, 400), whole);
  EXPECT_EQ(whole.zoomed(1e9, 400).per_frame(), TimelineScale::MAX_PER_FRAME);
  // Few frames: the whole video already at the closest zoom, from the left.
  const TimelineScale few = TimelineScale::whole(5, 800);
  EXPECT_EQ(few.per_frame(), TimelineScale::MAX_PER_FRAME);
  EXPECT_EQ(few.frame_at(799), 4);
  EXPECT_EQ(few.boundary_at(799), 5);
  EXPECT_EQ(TimelineScale::whole(0, 300).frame_at(10), -1);
}

TEST(TimelineScale, ZoomKeepsTheFrameUnderThePointerWithinTheEnds) {
  const TimelineScale whole = TimelineScale::whole(36000, 837);
  const struct { double anchor, factor; } cases[] = {{400, 8}, {10, 40}, {836, 200}, {500, 1000}, {123.5, 3}};
  for (const auto& c : cases) {
    const double under = whole.first() + c.anchor / whole.per_frame();
    const TimelineScale z = whole.zoomed(c.factor, c.anchor);
    EXPECT_NEAR(z.first() + c.anchor / z.per_frame(), under, 1e-6) << c.anchor;
  }
  // At the ends the video does not move off the track.
  const TimelineScale at_end = whole.zoomed(100, 837);
  EXPECT_EQ(at_end.end_visible(), 36000);
  EXPECT_LE(at_end.x_of(36000), 837 + 1e-9);
  EXPECT_EQ(whole.zoomed(100, 0).first(), 0);
  const TimelineScale z = whole.zoomed(50, 400);
  EXPECT_EQ(z.scrolled(-1e9).first(), 0);
  EXPECT_NEAR(z.scrolled(1e9).x_of(36000), 837, 1e-6);
  EXPECT_NEAR(z.scrolled(30).first() - z.first(), 30 / z.per_frame(), 1e-9);
}

TEST(TimelineScale, FollowingAndResizing) {
  const TimelineScale z = TimelineScale::whole(36000, 800).at_zoom(10, 0);  // frames 0 to 80 in view
  EXPECT_EQ(z.following(40), z);
  EXPECT_EQ(z.following(79), z);
  const TimelineScale moved = z.following(80);
  EXPECT_NEAR(moved.x_of(80.5), 400, 1e-9);  // in the middle
  EXPECT_EQ(z.following(35999).end_visible(), 36000);
  EXPECT_EQ(z.following(0), z);
  // A wider track keeps the left edge and the zoom; the whole video stays whole.
  EXPECT_EQ(moved.resized(1000).first(), moved.first());
  EXPECT_EQ(moved.resized(1000).per_frame(), 10);
  EXPECT_TRUE(TimelineScale::whole(36000, 800).resized(1000).shows_whole());
  EXPECT_EQ(TimelineScale::whole(36000, 800).resized(1000).width(), 1000);
}

}  // namespace
}  // namespace vidprune
