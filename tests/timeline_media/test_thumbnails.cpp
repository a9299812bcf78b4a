/*
 * Checks the store that picks a picture for a frame and the readers that decode such pictures from
 * a video. The store tests use tiny tagged pictures, so a wrong choice shows in one byte. The
 * reader tests decode a video whose frames show their own index, and compare that with the frame
 * number handed to the callback. The store and the readers are tested apart: no decoded picture is
 * put into a store here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_engine/jobs/source_facts.h"
#include "media_tools/ffmpeg/picture_packets.h"
#include "media_tools/process/cancel_token.h"
#include "tests/preview/index_picture.h"
#include "timeline_media/keyframe_marks.h"
#include "timeline_media/thumbnail_reader.h"
#include "timeline_media/thumbnail_store.h"

namespace vidprune {
namespace {

using testing::index_shown;

const std::string FIXTURES = VIDPRUNE_FIXTURE_DIR;

// A picture that carries a number in its first red byte.
Image tagged(int tag, int side = 4) {
  // Three bytes a pixel, all zero at first. The tag is cut to one byte, so only 0 to 255 come back
  // unchanged.
  Image im{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 3)};
  im.rgb[0] = static_cast<std::uint8_t>(tag);
  return im;
}

TEST(ThumbnailStore, OverviewIsThinnedEvenlyToItsBound) {
  // Three short of a full multiple, so the gap must be rounded up: a gap of 9 would leave more
  // pictures than the bound allows.
  const std::int64_t frames = 10 * static_cast<std::int64_t>(ThumbnailStore::MAX_OVERVIEW) - 3;
  ThumbnailStore store(frames);
  const std::int64_t gap = ThumbnailStore::overview_gap(frames);
  EXPECT_EQ(gap, 10);
  // Every frame a keyframe (an intra-only source): only one in each gap stays.
  for (std::int64_t i = 0; i < frames; ++i) store.add_overview(i, tagged(0, 1));
  // Gaps of 10 split these frames into exactly MAX_OVERVIEW groups, the last one holding 7 frames.
  // The first frame of each group is the one that stays.
  EXPECT_EQ(store.overview_count(), ThumbnailStore::MAX_OVERVIEW);
  EXPECT_EQ(store.best(frames - 1)->frame, frames - 1 - (frames - 1) % gap);  // the video's end is covered
  EXPECT_EQ(ThumbnailStore::overview_gap(100), 1);
}

TEST(ThumbnailStore, BestIsTheFramesOwnThenTheKeyframeBeforeThenAfter) {
  ThumbnailStore store(1000);
  EXPECT_FALSE(store.best(5));
  store.add_overview(100, tagged(1));
  store.add_overview(200, tagged(2));
  store.put_exact(150, tagged(3));
  // An exact picture serves its own frame only: 151 gets keyframe 100, although 150 is nearer.
  // Frames 0 and 99 have no keyframe before them and take the one after.
  const struct {
    std::int64_t frame, found;
    int tag;
  } cases[] = {{150, 150, 3}, {151, 100, 1}, {199, 100, 1}, {200, 200, 2}, {999, 200, 2}, {0, 100, 1}, {99, 100, 1}};
  for (const auto& c : cases) {
    const auto found = store.best(c.frame);
    ASSERT_TRUE(found) << c.frame;
    EXPECT_EQ(found->frame, c.found) << c.frame;
    EXPECT_EQ(found->picture->rgb[0], c.tag) << c.frame;
  }
}

TEST(ThumbnailStore, FramePicturesStayWithinTheirBytesLeastRecentlyUsedFirst) {
  const std::size_t picture = 4 * 4 * 3;
  ThumbnailStore store(1000, 3 * picture);
  // Fills the limit to the last byte: three pictures of 48 bytes each, 144 in all.
  for (int i = 0; i < 3; ++i) store.put_exact(i, tagged(i));
  ASSERT_TRUE(store.best(0));  // 0 used last: 1 is the oldest now
  store.put_exact(3, tagged(3));
  EXPECT_EQ(store.bytes(), 3 * picture);
  EXPECT_TRUE(store.holds_exact(0));
  EXPECT_FALSE(store.holds_exact(1));
  EXPECT_TRUE(store.holds_exact(2));
  EXPECT_TRUE(store.holds_exact(3));
  store.put_exact(3, tagged(9));  // again: replaced, not counted twice
  EXPECT_EQ(store.bytes(), 3 * picture);
  EXPECT_EQ(store.best(3)->picture->rgb[0], 9);
}

TEST(ThumbnailReader, SizeKeepsTheAspectWithAnEvenWidth) {
  // At height 45 the widths come to 80, 225, 6 and 0.045. The odd 225 goes up to 226, and the last
  // is raised to 2, so a very narrow video still has a width.
  EXPECT_EQ(thumbnail_size({1920, 1080}, 45), (Size{80, 45}));
  EXPECT_EQ(thumbnail_size({320, 64}, 45), (Size{226, 45}));
  EXPECT_EQ(thumbnail_size({64, 480}, 45), (Size{6, 45}));
  EXPECT_EQ(thumbnail_size({1, 1000}, 45), (Size{2, 45}));
}

// index25_gop50.mp4: 300 frames at 25 fps showing their own index, a
// keyframe every 50 frames, B-frames.
struct IndexVideo {
  std::string path = FIXTURES + "/index25_gop50.mp4";
  // Must stay below path: members are initialised in the order of their declaration, and this one
  // reads path.
  SourceFacts facts = probe_source(path);
};

TEST(ThumbnailReader, KeyframesComeWithTheFramesTheyShow) {
  const IndexVideo video;
  std::vector<std::int64_t> frames;
  read_keyframe_thumbnails(video.path, {320, 64}, video.facts.frames, nullptr, [&](std::int64_t frame, Image im) {
    // With B-frames, decoding order differs from showing order, so a frame number counted in the
    // wrong order would disagree with the picture.
    EXPECT_EQ(index_shown(im), frame);
    EXPECT_EQ(im.width, 320);
    frames.push_back(frame);
    return true;
  });
  const std::vector<std::int64_t> expected{0, 50, 100, 150, 200, 250};
  EXPECT_EQ(frames, expected);
  // The listing that the load reads anyway marks the same frames.
  EXPECT_EQ(keyframe_frames(*video.facts.packets, video.facts.frames), expected);
}

TEST(ThumbnailReader, EveryFrameOfAStretchExactlyOnce) {
  const IndexVideo video;
  // Spans leave out their end. The first starts between keyframes and runs across the one at 100,
  // the third is cut at the video's 300 frames, and the last is a single keyframe.
  const struct {
    FrameSpan asked;
    FrameSpan got;
  } cases[] = {{{97, 104}, {97, 104}}, {{0, 3}, {0, 3}}, {{296, 320}, {296, 300}}, {{50, 51}, {50, 51}}};
  for (const auto& c : cases) {
    std::vector<std::int64_t> frames;
    read_frame_thumbnails(video.path, {320, 64}, video.facts.frames, c.asked, nullptr,
                          [&](std::int64_t frame, Image im) {
                            EXPECT_EQ(index_shown(im), frame);
                            frames.push_back(frame);
                            return true;
                          });
    std::vector<std::int64_t> expected;
    for (std::int64_t i = c.got.begin; i < c.got.end; ++i) expected.push_back(i);
    // Comparing whole lists also catches a frame that is missing, doubled or out of order.
    EXPECT_EQ(frames, expected) << c.asked.begin;
  }
}

TEST(ThumbnailReader, AStopEndsTheDecode) {
  const IndexVideo video;
  CancelToken stop;
  int delivered = 0;
  read_frame_thumbnails(video.path, {320, 64}, video.facts.frames, {0, 300}, &stop, [&](std::int64_t, Image) {
    // The callback still returns true, so only the token can end the decode. The check below asks
    // for fewer than 300 and not for exactly 5, which leaves room for frames delivered after the
    // stop.
    if (++delivered == 5) stop.cancel();
    return true;
  });
  EXPECT_LT(delivered, 300);
  stop.reset();
  stop.cancel();
  delivered = 0;
  read_keyframe_thumbnails(video.path, {320, 64}, video.facts.frames, &stop, [&](std::int64_t, Image) {
    ++delivered;
    return true;
  });
  EXPECT_EQ(delivered, 0);  // a stop raised before the start starts nothing
}

}  // namespace
}  // namespace vidprune
