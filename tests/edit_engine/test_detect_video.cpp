// Detection on generated videos through the real ffmpeg: planted faults
// found at their frames, clean footage left alone, progress and stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "edit_engine/detect/detect_run.h"
#include "planted_source.h"

namespace vidprune {
namespace {

using testing::PLANTED_FAULTS;
using testing::PlantedFault;

const std::set<FindingKind> ALL_KINDS = {FindingKind::Duplicate, FindingKind::Frozen, FindingKind::Flash,
                                         FindingKind::Black, FindingKind::Silence};

std::string describe(const std::vector<Finding>& found) {
  std::string text;
  for (const Finding& f : found)
    text += std::string(kind_name(f.kind)) + " " + std::to_string(f.first_frame) + ".." +
            std::to_string(f.last_frame) + "\n";
  return text;
}

TEST(DetectInVideo, EveryPlantedFaultAtItsFramesAndNothingElse) {
  const auto found = detect_in_video({testing::planted_source(), ALL_KINDS, {}});
  for (const PlantedFault& planted : PLANTED_FAULTS) {
    // The sound's edges may fall within a frame of the planted ones; every picture fault is exact.
    const std::int64_t slack = planted.kind == FindingKind::Silence ? 1 : 0;
    const auto at = std::find_if(found.begin(), found.end(), [&](const Finding& f) {
      return f.kind == planted.kind && std::abs(f.first_frame - planted.first) <= slack &&
             std::abs(f.last_frame - planted.last) <= slack;
    });
    EXPECT_NE(at, found.end()) << kind_name(planted.kind) << " " << planted.first << ".." << planted.last
                               << " not among\n" << describe(found);
  }
  EXPECT_EQ(found.size(), PLANTED_FAULTS.size()) << describe(found);
  for (const Finding& f : found) {
    EXPECT_NEAR(f.start, f.first_frame / 25.0, 1e-9);
    EXPECT_NEAR(f.end, (f.last_frame + 1) / 25.0, 1e-9);
  }
}

TEST(DetectInVideo, CleanFootageHasNoFindingAtTheDefaults) {
  EXPECT_EQ(describe(detect_in_video({testing::clean_source(), ALL_KINDS, {}})), "");
}

TEST(DetectInVideo, OnlyTheKindsAsked) {
  const auto found = detect_in_video({testing::planted_source(), {FindingKind::Black}, {}});
  EXPECT_EQ(describe(found), "black 90..90\nblack 100..102\n");
}

TEST(DetectInVideo, ProgressRisesToTheEnd) {
  std::vector<double> seen;
  detect_in_video({testing::planted_source(), {FindingKind::Duplicate}, {}},
                  {[&](double p) { seen.push_back(p); }, nullptr});
  ASSERT_GE(seen.size(), 10u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0);
}

TEST(DetectInVideo, AStopEndsTheDecode) {
  CancelToken stop;
  std::atomic<bool> first{true};
  // Stopped from the progress of its own decode: the stop comes while ffmpeg runs.
  const RunHooks hooks{[&](double) {
                         if (first.exchange(false)) stop.cancel();
                       },
                       &stop};
  EXPECT_THROW(detect_in_video({testing::planted_source(), ALL_KINDS, {}}, hooks), std::runtime_error);
  EXPECT_TRUE(stop.cancelled());
}

TEST(DetectInVideo, RefusesWhatHoldsNoMovingPicture) {
  try {
    detect_in_video({std::string(VIDPRUNE_FIXTURE_DIR) + "/audioonly.m4a", ALL_KINDS, {}});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("没有视频画面"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vidprune
