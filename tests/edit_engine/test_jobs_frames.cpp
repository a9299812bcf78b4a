// The deletion jobs on the real ffmpeg with the index-coded fixture: decode
// each output and check exactly which source frames survive, in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "edit_engine/frame_job.h"
#include "edit_engine/segment_job.h"
#include "media_tools/probe.h"
#include "media_tools/process.h"
#include "tests/edit_engine/frame_index.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::frame_indices;
using testing::joined;
using testing::span_of;

class JobFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    out = (fs::temp_directory_path() / ("vidprune-jobs-" + std::to_string(random()))).string();
  }
  void TearDown() override { fs::remove_all(out); }
  std::string out;
};

// The streams of a file as ffprobe lists them ("video", "audio").
std::vector<std::string> stream_types(const std::string& path) {
  const nlohmann::json probe = ffprobe_json(path, "stream=codec_type");
  std::vector<std::string> types;
  for (const auto& s : probe["streams"]) types.push_back(s["codec_type"]);
  return types;
}

double stream_duration(const std::string& path, const char* which) {
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-select_streams", which, "-show_entries",
                               "stream=duration", "-of", "default=nw=1:nk=1", path});
  return std::stod(r.out);
}

TEST_F(JobFramesTest, TheFixtureShowsItsOwnFrameIndices) {
  EXPECT_EQ(frame_indices(fixture("index25.mp4")), span_of(0, 250));
}

TEST_F(JobFramesTest, FrameJobDropsExactlyTheNamedFrames) {
  // 0.1 s and 0.06 s both name frame 2; 9.99 s names frame 250, which does
  // not exist; -1 s is ignored.
  const double instants[] = {2.04, 1.0, 0.1, 0.06, 0, 9.99, -1};
  const JobResult r = process_delete_frames(fixture("index25_noaudio.mp4"), instants, false, out);
  EXPECT_EQ(r.count, 5);
  EXPECT_EQ(r.fps, 25.0);
  EXPECT_EQ(frame_indices(r.output_path), joined({{1}, span_of(3, 25), span_of(26, 51), span_of(52, 250)}));
  EXPECT_EQ(stream_types(r.output_path), std::vector<std::string>{"video"});
}

TEST_F(JobFramesTest, SegmentJobCutsTheRangesAndKeepsTheAudioAlongTheCuts) {
  // Frames 25..49 lie in [1, 2); [5, 5.5) holds frames 125..137.
  const TimeRange ranges[] = {{5, 5.5}, {1, 2}};
  const JobResult r = process_delete_ranges(fixture("index25.mp4"), ranges, true, out);
  EXPECT_EQ(r.count, 2);
  const std::vector<int> kept = joined({span_of(0, 25), span_of(50, 125), span_of(138, 250)});
  EXPECT_EQ(frame_indices(r.output_path), kept);
  EXPECT_EQ(stream_types(r.output_path), (std::vector<std::string>{"video", "audio"}));
  EXPECT_NEAR(stream_duration(r.output_path, "a"), kept.size() / 25.0, 0.1);
}

TEST_F(JobFramesTest, FrameJobOnASegmentOutputTakesInstantsOnThatTimeline) {
  const TimeRange ranges[] = {{1, 2}};
  const JobResult cut = process_delete_ranges(fixture("index25.mp4"), ranges, true, out);
  // 1.0 s of the cut file is its frame 25, which was source frame 50.
  const double instants[] = {1.0};
  const JobResult r = process_delete_frames(cut.output_path, instants, true, out);
  EXPECT_EQ(fs::path(r.output_path).filename().string(), "index25_删时间段_删单帧.mp4");
  EXPECT_EQ(frame_indices(r.output_path), joined({span_of(0, 25), span_of(51, 250)}));
  EXPECT_EQ(stream_types(r.output_path), (std::vector<std::string>{"video", "audio"}));
  EXPECT_NEAR(stream_duration(r.output_path, "a"), 224 / 25.0, 0.1);
}

}  // namespace
}  // namespace vidprune
