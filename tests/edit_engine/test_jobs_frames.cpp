// The deletion jobs on the real ffmpeg with the index-coded fixture: decode
// each output and check exactly which source frames survive, in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/jobs/segment_job.h"
#include "media_tools/ffmpeg/probe.h"
#include "media_tools/process/process.h"
#include "tests/edit_engine/beep_onset.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/media_tools/error_of.h"
#include "tests/tools/text_mode.h"
#include "media_tools/text/utf8_path.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::frame_indices;
using testing::joined;
using testing::span_of;

class JobFramesTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch{"jobs"};
  std::string out = scratch.file("out");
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

using testing::beep_onset;

// The frames of 0..frames-1 for which `dropped` is false.
std::vector<int> kept_frames(int frames, const std::function<bool(int)>& dropped) {
  std::vector<int> kept;
  for (int k = 0; k < frames; ++k)
    if (!dropped(k)) kept.push_back(k);
  return kept;
}

TEST_F(JobFramesTest, TheFixturesShowTheirOwnFrameIndices) {
  EXPECT_EQ(frame_indices(fixture("index25.mp4")), span_of(0, 250));
  EXPECT_EQ(frame_indices(fixture("index100.mp4")), span_of(0, 1023));
  EXPECT_NEAR(beep_onset(fixture("beep25.mp4")), 4.0, 0.002);
}

TEST_F(JobFramesTest, FrameJobDropsExactlyTheNamedFrames) {
  // 0.1 s and 0.06 s both name frame 2; 9.99 s, in the last half frame,
  // names the last frame, 249.
  const double instants[] = {2.04, 1.0, 0.1, 0.06, 0, 9.99};
  const JobResult r = process_delete_frames(fixture("index25_noaudio.mp4"), instants, false, out);
  EXPECT_EQ(r.count, 5);
  EXPECT_EQ(r.fps, 25.0);
  EXPECT_EQ(frame_indices(r.output_path), joined({{1}, span_of(3, 25), span_of(26, 51), span_of(52, 249)}));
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
  EXPECT_EQ(utf8_path(native_path(r.output_path).filename()), "index25_删时间段_删单帧.mp4");
  EXPECT_EQ(frame_indices(r.output_path), joined({span_of(0, 25), span_of(51, 250)}));
  EXPECT_EQ(stream_types(r.output_path), (std::vector<std::string>{"video", "audio"}));
  EXPECT_NEAR(stream_duration(r.output_path, "a"), 224 / 25.0, 0.1);
}

TEST_F(JobFramesTest, FrameJobDropsAnyNumberOfFramesWithTheirSound) {
  // index100.mp4: 1023 frames at 100 fps. Each instant lies 2 ms after the
  // start of its frame.
  const struct {
    const char* name;
    std::function<bool(int)> dropped;
  } cases[] = {
      {"99 single frames", [](int k) { return k % 10 == 3 && k < 990; }},
      {"100 single frames", [](int k) { return k % 10 == 3 && k < 1000; }},
      {"1000 frames in runs and singles",
       [](int k) { return k >= 800 && k < 830 ? k % 2 == 0 : k % 131 != 0; }},
      {"all but one", [](int k) { return k != 517; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> instants;
    for (int k = 0; k < 1023; ++k)
      if (c.dropped(k)) instants.push_back(k * 0.01 + 0.002);
    const JobResult r = process_delete_frames(fixture("index100.mp4"), instants, true, out);
    EXPECT_EQ(r.count, static_cast<std::int64_t>(instants.size()));
    const std::vector<int> kept = kept_frames(1023, c.dropped);
    EXPECT_EQ(frame_indices(r.output_path), kept);
    EXPECT_NEAR(stream_duration(r.output_path, "a"), kept.size() / 100.0, 0.03);
  }
}

TEST_F(JobFramesTest, SegmentJobCutsHundredsOfRangesWithMidFrameEndsExactly) {
  // 320 ranges on 1023 frames at 100 fps, none on a frame start: range r
  // starts 5 ms into frame 3r and ends 7 ms into frame 3r + 1, or, every
  // fourth, 5 ms into frame 3r + 2. Each removes the frames starting inside.
  std::vector<TimeRange> ranges;
  for (int r = 0; r < 320; ++r)
    ranges.push_back({(3 * r + 0.5) * 0.01, (r % 4 == 3 ? 3 * r + 2.5 : 3 * r + 1.7) * 0.01});
  const auto dropped = [&](int k) {
    for (const TimeRange& r : ranges)
      if (r.start <= k * 0.01 && k * 0.01 < r.end) return true;
    return false;
  };
  for (bool keep_audio : {true, false}) {
    SCOPED_TRACE(keep_audio);
    const JobResult r = process_delete_ranges(fixture("index100.mp4"), ranges, keep_audio, out);
    EXPECT_EQ(r.count, 320);
    const std::vector<int> kept = kept_frames(1023, dropped);
    EXPECT_EQ(frame_indices(r.output_path), kept);
    if (keep_audio) {
      EXPECT_NEAR(stream_duration(r.output_path, "a"), kept.size() / 100.0, 0.03);
    }
  }
}

TEST_F(JobFramesTest, TheSoundOfAFrameStaysWithItWhenFramesBeforeItGo) {
  // beep25.mp4 beeps during frame 100 (4.00 s). 25 frames before it go, each
  // rule naming its frame from inside: the beep then belongs to frame 75.
  std::vector<double> instants;
  for (int k = 10; k < 35; ++k) instants.push_back(k * 0.04 + 0.01);
  const TimeRange ranges[] = {{0.41, 1.41}};  // frames 11..35 start inside
  const struct {
    const char* name;
    std::function<JobResult()> job;
    double beep;  // seconds in the output
  } cases[] = {
      {"frame job", [&] { return process_delete_frames(fixture("beep25.mp4"), instants, true, out); }, 3.0},
      {"segment job", [&] { return process_delete_ranges(fixture("beep25.mp4"), ranges, true, out); }, 3.0},
      // The copied sound stays where it was: a second late.
      {"frame job copying the audio",
       [&] { return process_delete_frames(fixture("beep25.mp4"), instants, true, out, {}, true); }, 4.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JobResult r = c.job();
    EXPECT_EQ(frame_indices(r.output_path).at(75), 100);
    EXPECT_NEAR(beep_onset(r.output_path), c.beep, 0.04);
  }
}

TEST_F(JobFramesTest, AnEditThatWouldLeaveNoFrameIsRefusedBeforeFfmpegRuns) {
  // The range ends inside the last frame (9.96 s to 10 s), which starts
  // inside it too; the instants name every frame.
  const TimeRange ranges[] = {{0, 9.97}};
  std::vector<double> instants;
  for (int k = 0; k < 250; ++k) instants.push_back(k * 0.04);
  const std::string message = "删除后不剩任何视频帧，无法生成结果。";
  EXPECT_EQ(error_of([&] { process_delete_ranges(fixture("index25.mp4"), ranges, true, out); }), message);
  EXPECT_EQ(error_of([&] { process_delete_frames(fixture("index25.mp4"), instants, true, out); }), message);
  EXPECT_FALSE(fs::exists(out));
}

// The error lines of decoding the whole file ("" for a clean decode).
std::string decode_errors(const std::string& path) {
  const CmdResult r = run_cmd({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
  return r.exit_code == 0 ? r.err : "exit " + std::to_string(r.exit_code) + ": " + r.err;
}

std::string first_stream(const std::string& path, const char* which, const char* entries) {
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-select_streams", which, "-show_entries",
                               std::string("stream=") + entries, "-of", "csv=p=0", path});
  return testing::text_mode(r.out);
}

TEST_F(JobFramesTest, WebMAndOddSizedSourcesComeOutWhole) {
  const TimeRange ranges[] = {{0.5, 1.0}};
  const double instants[] = {0.2, 0.4};
  const struct {
    const char* name;
    std::function<JobResult()> job;
    std::string video;  // codec,width,height
    std::string audio;  // codec
    int frames;
  } cases[] = {
      {"VP9/Opus range cut", [&] { return process_delete_ranges(fixture("vp9opus.webm"), ranges, true, out); },
       "vp9,160,120\n", "opus\n", 38},
      {"VP9/Opus frames", [&] { return process_delete_frames(fixture("vp9opus.webm"), instants, true, out); },
       "vp9,160,120\n", "opus\n", 48},
      {"321x241 range cut", [&] { return process_delete_ranges(fixture("odd321x241.mp4"), ranges, true, out); },
       "h264,320,240\n", "aac\n", 13},
      {"321x241 frames", [&] { return process_delete_frames(fixture("odd321x241.mp4"), instants, false, out); },
       "h264,320,240\n", "", 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JobResult r = c.job();
    EXPECT_EQ(decode_errors(r.output_path), "");
    EXPECT_EQ(first_stream(r.output_path, "v:0", "codec_name,width,height"), c.video);
    EXPECT_EQ(first_stream(r.output_path, "a:0", "codec_name"), c.audio);
    const CmdResult count = run_cmd({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                     "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", r.output_path});
    EXPECT_EQ(testing::text_mode(count.out), std::to_string(c.frames) + "\n");
  }
}

}  // namespace
}  // namespace vidprune
