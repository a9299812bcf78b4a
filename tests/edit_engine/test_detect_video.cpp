// Detection on generated videos through the real ffmpeg: planted faults
// found at their frames, clean footage left alone, progress and stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "edit_engine/detect/detect_run.h"
#include "edit_engine/jobs/source_facts.h"
#include "planted_source.h"

namespace vidprune {
namespace {

using testing::PLANTED_FAULTS;
using testing::PlantedFault;

const std::set<FindingKind> ALL_KINDS = {FindingKind::Duplicate, FindingKind::Frozen, FindingKind::Flash,
                                         FindingKind::Black, FindingKind::Silence};
// A one-scene video has no cut, whatever its faults.
const std::set<FindingKind> WITH_CUTS = {FindingKind::Duplicate, FindingKind::Frozen, FindingKind::Flash,
                                         FindingKind::Black, FindingKind::Silence, FindingKind::Cut};

std::string describe(const std::vector<Finding>& found) {
  std::string text;
  for (const Finding& f : found)
    text += std::string(kind_name(f.kind)) + " " + std::to_string(f.first_frame) + ".." +
            std::to_string(f.last_frame) + "\n";
  return text;
}

TEST(DetectInVideo, EveryPlantedFaultAtItsFramesAndNothingElse) {
  const auto found = detect_in_video({testing::planted_source(), WITH_CUTS, {}});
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
  EXPECT_EQ(describe(detect_in_video({testing::clean_source(), WITH_CUTS, {}})), "");
}

// Moving, grainy footage of several kinds, clean or with frames from
// another moment of their scene and with cuts between scenes: exactly the
// leftovers are flashes and exactly the cuts are cuts.
struct SceneCase {
  const char* name;
  std::vector<testing::Scene> scenes;
  std::vector<testing::Leftover> leftovers;
  std::string found;
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

class MovingScenes : public ::testing::TestWithParam<SceneCase> {};

TEST_P(MovingScenes, LeftoversAreFlashesAndCutsAreMarks) {
  const SceneCase& c = GetParam();
  const std::string video = testing::scenes_source(std::string("detect_scenes_") + c.name + ".mp4", c.scenes,
                                                   c.leftovers, 125);
  EXPECT_EQ(describe(detect_in_video({video, WITH_CUTS, {}})), c.found);
}

using namespace testing::scenes;

INSTANTIATE_TEST_SUITE_P(
    Table, MovingScenes,
    ::testing::Values(
        SceneCase{"SwayingPattern", {{SWAYING_PATTERN, 0}}, {{40, 15}, {90, 60}}, "flash 40..40\nflash 90..90\n"},
        SceneCase{"ZoomingFractal", {{ZOOMING_FRACTAL, 0}}, {{70, 50}}, "flash 70..70\n"},
        SceneCase{"Life", {{LIFE, 0}}, {{60, 30}}, "flash 60..60\n"},
        SceneCase{"CameraPan", {{CAMERA_PAN, 0}}, {{50, 25}}, "flash 50..50\n"},
        SceneCase{"CleanFootage", {{SCROLLING_HEAVY_GRAIN, 0}}, {}, ""},
        // Left over before a cut, and where the next scene should begin (which then begins a frame later).
        SceneCase{"ThreeScenes",
                  {{SWAYING_PATTERN, 0}, {ZOOMING_FRACTAL, 50}, {CAMERA_PAN, 90}},
                  {{49, 20}, {90, 60}},
                  "flash 49..49\ncut 50..50\nflash 90..90\ncut 91..91\n"}),
    [](const auto& info) { return std::string(info.param.name); });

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
  const struct {
    std::string file, message;
  } cases[] = {
      {"audioonly.m4a", NO_VIDEO_STREAM},
      {"audiocover.m4a", NO_VIDEO_STREAM},  // its one picture is cover art
      {"still.png", STILL_IMAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      detect_in_video({std::string(VIDPRUNE_FIXTURE_DIR) + "/" + c.file, ALL_KINDS, {}});
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Sources of every shape decode in the one run: with or without sound, the
// sound first, odd and small sizes, another codec. Where the first frame of
// a source is black, it is found at its frame and time.
TEST(DetectInVideo, EveryShapeOfSourceInOneDecode) {
  const struct {
    std::string file, found;
  } cases[] = {
      {"noaudio.mp4", ""},  // silences asked for, no sound to look at
      {"audiofirst.mkv", ""},
      {"odd321x241.mp4", ""},
      {"vp9opus.webm", ""},
      {"index25.mp4", "black 0..0\n"},  // 320x64: frame 0 shows index 0, all black
      // The same in RGB and in 10 bits, converted before the luma is taken.
      {"detect_index25_rgb.mov", "black 0..0\n"},
      {"detect_index25_10bit.mp4", "black 0..0\n"},
      // 320x180, then 640x480 from its 26th frame on: still measured at the first size.
      {"detect_size_change.ts", ""},
  };
  const std::string index25 = std::string(VIDPRUNE_FIXTURE_DIR) + "/index25.mp4";
  testing::detail::made("detect_index25_rgb.mov", {"-i", index25, "-t", "1", "-c:v", "qtrle"});
  testing::detail::made("detect_index25_10bit.mp4",
                        {"-i", index25, "-t", "1", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p10le"});
  const auto part = [](const std::string& name, const std::string& size) {
    return testing::detail::made(name, {"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=25:d=1", "-c:v", "libx264",
                                        "-preset", "veryfast", "-pix_fmt", "yuv420p"});
  };
  testing::detail::made("detect_size_change.ts", {"-i", "concat:" + part("detect_size_a.ts", "320x180") + "|" +
                                                             part("detect_size_b.ts", "640x480"),
                                                  "-c", "copy"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto found = detect_in_video({std::string(VIDPRUNE_FIXTURE_DIR) + "/" + c.file, ALL_KINDS, {}});
    EXPECT_EQ(describe(found), c.found);
    if (!found.empty()) {
      EXPECT_EQ(found[0].start, 0.0);
      EXPECT_NEAR(found[0].end, 0.04, 1e-9);
    }
  }
}

}  // namespace
}  // namespace vidprune
