#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <cmath>
#include <mutex>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "media_tools/ffmpeg/probe.h"
#include "preview/frame_cache.h"
#include "preview/frame_grab.h"
#include "preview/frame_store.h"
#include "preview/stretch_decoder.h"
#include "tests/preview/index_picture.h"

namespace vidprune {
namespace {

using testing::index_shown;

const std::string FIXTURES = VIDPRUNE_FIXTURE_DIR;

// A 1x1 picture that carries a number in its red byte.
Image tagged(int tag) { return Image{1, 1, {static_cast<std::uint8_t>(tag), 0, 0}}; }

constexpr Size BOX{1, 1};
constexpr std::size_t PICTURE_BYTES = 3;

std::optional<int> tag_at(FrameStore& store, std::int64_t tick) {
  const Image* im = store.find(BOX, tick);
  if (!im) return std::nullopt;
  return im->rgb[0];
}

// The frame the store shows at each tick, by its tag; nothing where none.
struct TickAnswer {
  std::int64_t tick;
  std::optional<int> want;
};
void expect_answers(FrameStore& store, std::initializer_list<TickAnswer> answers) {
  for (const TickAnswer& a : answers) EXPECT_EQ(tag_at(store, a.tick), a.want) << "tick " << a.tick;
}

// ---- the store ----

TEST(FrameStore, AnInstantShowsTheFirstFrameAtOrAfterItWithinWhatWasDecoded) {
  FrameStore store(100 * PICTURE_BYTES);
  // A decode that sought to tick 5 and delivered frames at 10, 20, 30.
  store.put(BOX, {10, 5, tagged(1)});
  store.put(BOX, {20, 11, tagged(2)});
  store.put(BOX, {30, 21, tagged(3)});
  expect_answers(store, {{4, std::nullopt}, {5, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 3}, {30, 3}, {31, std::nullopt}});
  EXPECT_EQ(store.find(Size{2, 2}, 10), nullptr) << "another picture size";
  const auto s = store.stretch(BOX, 15);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->first, 5);
  EXPECT_EQ(s->last, 30);
}

TEST(FrameStore, DropsTheLeastRecentlyUsedAtTheByteBoundAndNeverAnswersForAMissingFrame) {
  FrameStore store(3 * PICTURE_BYTES);
  store.put(BOX, {10, 5, tagged(1)});
  store.put(BOX, {20, 11, tagged(2)});
  store.put(BOX, {30, 21, tagged(3)});
  EXPECT_EQ(tag_at(store, 10), 1);  // now used more recently than the frame at 20
  store.put(BOX, {40, 31, tagged(4)});
  EXPECT_EQ(store.bytes(), 3 * PICTURE_BYTES);
  // The frame at 20 went: its instants have no answer, and the frame at 30
  // does not stand in for them.
  expect_answers(store, {{10, 1}, {11, std::nullopt}, {20, std::nullopt}, {21, 3}, {40, 4}});
  const auto s = store.stretch(BOX, 25);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->first, 21);
  EXPECT_EQ(s->last, 40);
}

TEST(FrameStore, AFrameDeliveredAgainKeepsTheWiderClaim) {
  FrameStore store(100 * PICTURE_BYTES);
  store.put(BOX, {20, 15, tagged(2)});  // a decode that sought to 15
  store.put(BOX, {20, 11, tagged(9)});  // an earlier decode reached it after the frame at 10
  EXPECT_EQ(tag_at(store, 12), 2);
  EXPECT_EQ(store.bytes(), PICTURE_BYTES);
}

// ---- times and sizes as ffmpeg has them ----

TEST(StretchDecoder, GrabTickIsTheInstantAsTheGrabWritesItInStreamTicks) {
  struct Case {
    double t;
    TimeBase tb;
    std::int64_t want;
  };
  const Case cases[] = {
      {0.04, {1, 12800}, 512},  {-1.0, {1, 12800}, 0},      {1.001, {1, 30000}, 30030},
      {0.0334, {1, 30000}, 990}, {0.0336, {1, 30000}, 1020}, {2.5, {1001, 30000}, 75},  // 74.925 rounds up
      {3723.456, {1, 90000}, 335111040},
  };
  for (const Case& c : cases) EXPECT_EQ(grab_tick(c.t, c.tb), c.want) << c.t;
}

TEST(StretchDecoder, PictureSizeIsTheGrabsSizeShrunkIntoTheBox) {
  struct Case {
    Size source, box, want;
  };
  const Case cases[] = {
      {{1920, 1080}, {480, 270}, {480, 270}}, {{320, 64}, {480, 270}, {320, 64}},
      {{320, 240}, {480, 270}, {320, 240}},   {{1080, 1920}, {480, 270}, {152, 270}},
      {{1000, 563}, {480, 270}, {480, 270}},  {{1920, 1080}, {1084, 680}, {1084, 610}},
  };
  for (const Case& c : cases) EXPECT_EQ(grab_size(c.source, c.box), c.want);
}

// ---- the cache against the grab, with the real ffmpeg ----

// Counts what the decoding threads report.
struct Arrivals {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;
  void operator()() {
    std::lock_guard lock(mutex);
    ++count;
    cv.notify_all();
  }
  // Waits until pred holds or nothing has arrived for `quiet`.
  template <class Pred>
  bool wait_for(Pred pred, std::chrono::milliseconds quiet = std::chrono::milliseconds(5000)) {
    for (;;) {
      std::unique_lock lock(mutex);
      const int seen = count;
      lock.unlock();
      if (pred()) return true;
      lock.lock();
      if (!cv.wait_for(lock, quiet, [&] { return count != seen; })) return pred();
    }
  }
};

// The picture the cache gives for t, decoding as the preview does when it
// holds none: waits for a decode on its way, else starts one around t.
std::optional<Image> cached_picture(FrameCache& cache, Arrivals& arrivals, double t, Size box) {
  if (auto im = cache.find(t, box)) return im;
  if (!cache.expect(t, box)) cache.prefetch(t, box);
  arrivals.wait_for([&] { return cache.find(t, box) || !cache.expect(t, box); });
  return cache.find(t, box);
}

// The fixture as the preview tells the cache about it: its probed size.
CachedVideo probed(const std::string& file) {
  const std::string path = FIXTURES + "/" + file;
  const MediaFacts facts = probe_media(path);
  return {path, {facts.width(), facts.height()}};
}

TEST(FrameCache, AVideoWithoutAPictureSizeGetsNoDecodes) {
  Arrivals arrivals;
  FrameCache cache([&] { arrivals(); });
  cache.set_video({FIXTURES + "/audioonly.m4a", {}});
  cache.prefetch(1.0, {480, 270});
  EXPECT_FALSE(cache.expect(1.0, {480, 270}));
  EXPECT_FALSE(cache.find(1.0, {480, 270}));
}

TEST(FrameCacheReal, ShowsTheFrameTheGrabShowsForEveryInstant) {
  struct Case {
    std::string file;
    double fps;
    int frames;
    std::vector<std::pair<int, int>> spans;  // frame spans swept, [first, last)
  };
  const Case cases[] = {
      {"index25.mp4", 25.0, 250, {{0, 10}, {120, 130}, {240, 250}}},
      {"index30.mp4", 30000.0 / 1001.0, 90, {{0, 10}, {40, 50}, {80, 90}}},
  };
  constexpr Size box{480, 270};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = FIXTURES + "/" + c.file;
    Arrivals arrivals;
    FrameCache cache([&] { arrivals(); }, FrameCache::BYTE_LIMIT, 1.0);
    cache.set_video(probed(c.file));
    std::vector<double> instants = {0.0, (c.frames - 1) / c.fps};
    for (const auto& [first, last] : c.spans)
      for (int k = first; k < last; ++k) {
        instants.push_back(k / c.fps);
        instants.push_back((k + 1) / c.fps - 0.0005);
        instants.push_back((k + 1) / c.fps + 0.0005);
      }
    for (double t : instants) {
      SCOPED_TRACE(t);
      std::optional<Image> grabbed;
      try {
        grabbed = shrink_to_fit(grab_frame_png(path, t, box.width), box.width, box.height);
      } catch (const std::exception&) {
        // past the last frame: the cache must hold nothing either
      }
      const std::optional<Image> cached = cached_picture(cache, arrivals, t, box);
      ASSERT_EQ(cached.has_value(), grabbed.has_value());
      if (!grabbed) continue;
      EXPECT_EQ(Size(cached->width, cached->height), Size(grabbed->width, grabbed->height));
      EXPECT_EQ(index_shown(*cached), index_shown(*grabbed));
    }
  }
}

// A landing decodes from the instant itself: its picture first, then the
// frames after it from the same run, and nothing before it. Near that
// decode or its frames there is no second landing (25 fps: frame k at
// k * 0.04 s).
TEST(FrameCacheReal, ALandingDecodesTheFramesAfterItsInstant) {
  constexpr Size box{320, 64};
  Arrivals arrivals;
  FrameCache cache([&] { arrivals(); }, FrameCache::BYTE_LIMIT, 1.0);
  cache.set_video(probed("index25.mp4"));
  ASSERT_TRUE(cache.land(4.0, box));
  ASSERT_TRUE(arrivals.wait_for([&] { return cache.find(4.0, box).has_value(); }));
  EXPECT_EQ(index_shown(*cache.find(4.0, box)), 100);
  ASSERT_TRUE(arrivals.wait_for([&] { return cache.find(4.04, box).has_value(); }));
  EXPECT_EQ(index_shown(*cache.find(4.04, box)), 101);
  EXPECT_FALSE(cache.find(3.96, box));
  EXPECT_FALSE(cache.land(4.5, box));
  // Far from everything: a landing again, in place of the decode before.
  EXPECT_TRUE(cache.expect(7.0, box) || cache.land(7.0, box));
  ASSERT_TRUE(arrivals.wait_for([&] { return cache.find(7.04, box).has_value(); }));
  EXPECT_EQ(index_shown(*cache.find(7.04, box)), 176);
  // Nothing decodable: no landing.
  cache.set_video({FIXTURES + "/audioonly.m4a", {}});
  EXPECT_FALSE(cache.land(1.0, box));
}

TEST(FrameCacheReal, PictureOfTheFullHdFixtureHasTheGrabsSize) {
  constexpr Size box{480, 270};
  const std::string path = FIXTURES + "/wide1080.mp4";
  Arrivals arrivals;
  FrameCache cache([&] { arrivals(); }, FrameCache::BYTE_LIMIT, 0.2);
  cache.set_video(probed("wide1080.mp4"));
  const auto cached = cached_picture(cache, arrivals, 11.0, box);
  ASSERT_TRUE(cached);
  const Image grabbed = shrink_to_fit(grab_frame_png(path, 11.0, box.width), box.width, box.height);
  EXPECT_EQ(Size(cached->width, cached->height), Size(grabbed.width, grabbed.height));
}

TEST(FrameCacheReal, StaysWithinItsByteBound) {
  constexpr Size box{320, 64};
  constexpr std::size_t limit = 20 * 320 * 64 * 3;
  Arrivals arrivals;
  FrameCache cache([&] { arrivals(); }, limit, 2.0);
  cache.set_video(probed("index25.mp4"));
  // Stepping through 4 s holds far more than 20 frames' worth on the way.
  for (int k = 0; k < 100; k += 5) {
    const auto im = cached_picture(cache, arrivals, k / 25.0, box);
    ASSERT_TRUE(im);
    EXPECT_EQ(index_shown(*im), k);
    EXPECT_LE(cache.bytes(), limit);
  }
}

// Told another video, the cache shows nothing of the one before: at 1 s
// index25 shows frame 25, index30 (30000/1001 fps) frame 30, the first at or
// after the instant.
TEST(FrameCacheReal, ForgetsTheVideoBeforeWhenToldAnother) {
  constexpr Size box{320, 64};
  Arrivals arrivals;
  FrameCache cache([&] { arrivals(); }, FrameCache::BYTE_LIMIT, 0.5);
  cache.set_video(probed("index25.mp4"));
  const auto first = cached_picture(cache, arrivals, 1.0, box);
  ASSERT_TRUE(first);
  EXPECT_EQ(index_shown(*first), 25);
  cache.set_video(probed("index30.mp4"));
  EXPECT_FALSE(cache.find(1.0, box));
  const auto second = cached_picture(cache, arrivals, 1.0, box);
  ASSERT_TRUE(second);
  EXPECT_EQ(index_shown(*second), 30);
}

// The cache is destroyed while its decodes deliver, and the target of its
// news dies with it, as the preview dies with the window: no call may reach
// the target once the destructor has returned (AddressSanitizer reports any
// that does; the record, which outlives the target, counts them too).
TEST(FrameCacheReal, NoNewsReachesItsTargetAfterItIsDestroyed) {
  struct Record {
    std::atomic<bool> target_gone{false};
    std::atomic<int> late_calls{0};
  };
  struct Viewer {
    explicit Viewer(std::shared_ptr<Record> r) : record(std::move(r)) {}
    std::shared_ptr<Record> record;
    Arrivals arrivals;
    FrameCache cache{[this, record = record] {
                       if (record->target_gone) ++record->late_calls;
                       arrivals();
                     },
                     FrameCache::BYTE_LIMIT, 2.0};
  };
  constexpr Size box{480, 270};
  const CachedVideo video = probed("index25.mp4");
  std::vector<std::shared_ptr<Record>> records;
  for (int round = 0; round < 5; ++round) {
    const auto record = records.emplace_back(std::make_shared<Record>());
    auto viewer = std::make_unique<Viewer>(record);
    viewer->cache.set_video(video);
    viewer->cache.prefetch(1.0 + round, box);
    ASSERT_TRUE(viewer->arrivals.wait_for([&] {
      std::lock_guard lock(viewer->arrivals.mutex);
      return viewer->arrivals.count > 0;
    }));
    viewer.reset();  // its decodes are still delivering
    record->target_gone = true;
  }
  // The decodes of earlier rounds ended while later rounds ran.
  for (const auto& record : records) EXPECT_EQ(record->late_calls, 0);
}

}  // namespace
}  // namespace vidprune
