// The per-video sequence with a host that records everything it is asked:
// row texts in order, progress labels, resets and when the rule lists are
// taken; on the real ffmpeg where the output matters, on fake tools for stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/failure_status.h"
#include "edit_engine/video_sequence.h"
#include "media_tools/process/platform.h"
#include "media_tools/text/text.h"
#include "tests/edit_engine/fake_probe.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/tools/fake_tools.h"
#include "media_tools/text/utf8_path.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using testing::fixture;

// Records every request of the sequence as one text, in order; progress
// reports go to a list of their own.
struct RecordingHost {
  VideoSettings settings;
  std::vector<TimeRange> ranges;
  std::vector<double> frames;
  Strings events;
  Strings labels;
  std::function<void(const std::string& label)> on_progress = [](const std::string&) {};
  std::function<void()> on_reset = [] {};

  SequenceHost host() {
    return {
        .take_settings = [this] { events.push_back("take settings"); return settings; },
        .take_ranges = [this] { events.push_back("take ranges"); return ranges; },
        .take_frames = [this] { events.push_back("take frames"); return frames; },
        .post_row = [this](const RowTexts& r) { events.push_back("row " + r.action + "|" + r.detail + "|" + r.status); },
        .post_status = [this](const RowTexts& r) { events.push_back("status " + r.status); },
        .report_progress = [this](double, const std::string& label) { labels.push_back(label); on_progress(label); },
        .reset_progress = [this](const std::string& text) { events.push_back("reset " + text); on_reset(); },
    };
  }
};

bool all_match(const Strings& labels, const std::string& pattern) {
  const std::regex re(pattern);
  for (const auto& l : labels)
    if (!std::regex_match(l, re)) return false;
  return !labels.empty();
}

class VideoSequenceTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch{"seq"};
  std::string out = scratch.file("out");
  RecordingHost rec;
  CancelToken stop;
};

TEST_F(VideoSequenceTest, BothJobsRunInOrderAndTheFrameListIsTakenAfterTheSegmentJob) {
  rec.settings = {out, true};
  rec.ranges = {{1, 2}};
  rec.frames = {5.0, 6.0};
  // The frame list is edited while the segment job runs: the frame job uses the edit.
  rec.on_progress = [&](const std::string& label) {
    if (label.starts_with("删时间段")) rec.frames = {3.0};
  };
  const RowTexts last = process_video(fixture("index25.mp4"), rec.host(), stop);

  const std::string final_path = out + PATH_SEPARATORS[0] + "index25_删时间段_删单帧.mp4";
  const std::string done_status = "完成 → " + final_path;
  const RowTexts done{"删时间段+删单帧", "1段 @ 25.000fps，1帧 @ 25.000fps", done_status, done_status};
  EXPECT_EQ(rec.events, (Strings{"row —|—|准备中", "take settings", "take ranges", "row 删时间段|1 段|处理中…",
                                 "reset —", "take frames", "row 删单帧|1 帧|处理中…", "reset —",
                                 "row " + done.action + "|" + done.detail + "|" + done.status}));
  EXPECT_EQ(last.action, done.action);
  EXPECT_EQ(last.detail, done.detail);
  EXPECT_EQ(last.status, done.status);

  // Each job's labels, ending with its final report of 1.0.
  const auto frame_start = std::find_if(rec.labels.begin(), rec.labels.end(),
                                        [](const std::string& l) { return l.starts_with("删单帧"); });
  const Strings segment_labels(rec.labels.begin(), frame_start), frame_labels(frame_start, rec.labels.end());
  EXPECT_TRUE(all_match(segment_labels, "删时间段处理中…\\d+\\.\\d%")) << ::testing::PrintToString(rec.labels);
  EXPECT_TRUE(all_match(frame_labels, "删单帧处理中…\\d+\\.\\d%")) << ::testing::PrintToString(rec.labels);
  EXPECT_EQ(segment_labels.back(), "删时间段处理中…100.0%");
  EXPECT_EQ(frame_labels.back(), "删单帧处理中…100.0%");

  // Source frames 25..49 are cut; then the frame at 3.0 s of the source, frame 75.
  EXPECT_EQ(testing::frame_indices(final_path),
            testing::joined({testing::span_of(0, 25), testing::span_of(50, 75), testing::span_of(76, 250)}));
}

// Frame rules are on the source's timeline whatever ranges go first: each
// deletes the frame it names in the source, one inside a range is gone with
// the range (and not counted again), and the count is what the frame job
// removed.
TEST_F(VideoSequenceTest, FrameRulesNameFramesOfTheSourceWhenRangesGoFirst) {
  rec.settings = {out, false};
  rec.ranges = {{1, 2}, {6, 7.5}};       // frames 25..49 and 150..187
  rec.frames = {0.5, 1.5, 2.0, 4.04, 6.5, 9.96};  // 12, (37), 50, 101, (162), 249
  const RowTexts last = process_video(fixture("index25_noaudio.mp4"), rec.host(), stop);
  EXPECT_EQ(last.detail, "2段 @ 25.000fps，4帧 @ 25.000fps");
  const std::string final_path = out + PATH_SEPARATORS[0] + "index25_noaudio_删时间段_删单帧.mp4";
  EXPECT_EQ(last.status, "完成 → " + final_path);
  EXPECT_EQ(testing::frame_indices(final_path),
            testing::joined({testing::span_of(0, 12), testing::span_of(13, 25), testing::span_of(51, 101),
                             testing::span_of(102, 150), testing::span_of(188, 249)}));
}

// Frame rules that name nothing left to delete, or no frame of the video.
TEST_F(VideoSequenceTest, FrameRulesInsideTheRangesOrOutsideTheVideo) {
  const std::string segment_done = "完成 → " + out + PATH_SEPARATORS[0] + "index25_noaudio_删时间段.mp4";
  const struct {
    const char* name;
    std::vector<double> frames;
    std::string action, detail, status;
  } cases[] = {
      {"all inside the range: gone with it, nothing left to delete", {1.0, 1.5}, "删时间段+删单帧",
       "1段 @ 25.000fps，0帧 @ 25.000fps", segment_done},
      {"past the end: refused", {2.5, 12}, "删单帧", "2 帧", "失败：时间点 12.000s 不在视频内（视频时长 00:10.000），无法删除该帧。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rec.settings = {out, false};
    rec.ranges = {{1, 2}};
    rec.frames = c.frames;
    const RowTexts last = process_video(fixture("index25_noaudio.mp4"), rec.host(), stop);
    EXPECT_EQ(last.action, c.action);
    EXPECT_EQ(last.detail, c.detail);
    EXPECT_EQ(last.status, c.status);
  }
}

TEST_F(VideoSequenceTest, AFailedJobEndsTheVideoWithItsMessageCutTo180CodePoints) {
  // An ffmpeg that fails with a long error of its own.
  testing::FakeTools tools;
  tools.install("ffprobe", testing::probe_script());
  tools.install("ffmpeg", "repeat err 40 编码器初始化失败：参数无效\\n\nexit 1\n");
  rec.settings = {out, true};
  rec.ranges = {{1, 2}};
  rec.frames = {1.0};
  const std::string src = "/videos/clip.mp4";
  std::string message;
  try {
    process_delete_ranges(src, rec.ranges, true, out);
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  ASSERT_FALSE(message.empty());
  // The row says it failed, and why, in the status's 180 code points.
  const std::string status = failure_status(message, 180);
  EXPECT_TRUE(status.starts_with("失败：")) << status;
  EXPECT_EQ(status.find("Duration"), std::string::npos) << status;

  const RowTexts last = process_video(src, rec.host(), stop);
  EXPECT_EQ(rec.events, (Strings{"row —|—|准备中", "take settings", "take ranges", "row 删时间段|1 段|处理中…",
                                 "status " + status}));
  EXPECT_EQ(rec.labels.back(), "删时间段处理中…0.0%");
  EXPECT_EQ(last.action, "删时间段");
  EXPECT_EQ(last.detail, "1 段");
  EXPECT_EQ(last.status, status);
  EXPECT_EQ(last.full_status, message);  // for the CLI's standard error and the status tooltip
  EXPECT_LE(utf8_to_u32(last.status).size(), 180u);
}

TEST_F(VideoSequenceTest, NoRulesLeftGivesTheSourceItselfAsTheResult) {
  rec.settings = {out, true};
  const RowTexts last = process_video("/videos/clip.mp4", rec.host(), stop);
  EXPECT_EQ(rec.events, (Strings{"row —|—|准备中", "take settings", "take ranges", "take frames",
                                 "row —|—|完成 → /videos/clip.mp4"}));
  EXPECT_EQ(last.status, "完成 → /videos/clip.mp4");
}

TEST_F(VideoSequenceTest, AStopRaisedBeforeTheVideoRunsNoJob) {
  rec.settings = {out, true};
  rec.ranges = {{1, 2}};
  stop.cancel();
  const RowTexts last = process_video(fixture("index25.mp4"), rec.host(), stop);
  EXPECT_EQ(rec.events, Strings{"status 已停止"});
  EXPECT_EQ(last.action, "—");
  EXPECT_EQ(last.detail, "—");
  EXPECT_EQ(last.status, "已停止");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(VideoSequenceTest, AStopDuringOrRightAfterAJobEndsTheVideoAsStopped) {
  testing::FakeTools tools;
  // The segment job's output holds what was planned.
  tools.install("ffprobe", testing::probe_script() + testing::output_listing_script(725));
  tools.install("ffmpeg", "err time=00:00:03.00\\r\nsleep 5000\n");
  rec.settings = {out, true};
  rec.ranges = {{1, 2}};
  rec.frames = {1.0};
  const auto press_stop = [&] { stop.cancel(); };

  rec.on_progress = [&](const std::string&) { press_stop(); };
  RowTexts last = process_video("clip.mp4", rec.host(), stop);
  EXPECT_EQ(rec.events, (Strings{"row —|—|准备中", "take settings", "take ranges", "row 删时间段|1 段|处理中…",
                                 "status 已停止"}));
  EXPECT_EQ(rec.labels.front(), "删时间段处理中…10.0%");
  EXPECT_EQ(last.detail, "1 段");
  EXPECT_EQ(last.status, "已停止");
  EXPECT_EQ(stop.subscribed(), 0u);

  // The segment job has returned when the stop comes: no frame job, stopped.
  stop.reset();
  rec.events.clear();
  rec.frames.clear();
  rec.on_progress = [](const std::string&) {};
  tools.install("ffmpeg", "touch $LAST\nerr time=00:00:03.00\\r\n");
  rec.on_reset = press_stop;
  last = process_video("clip.mp4", rec.host(), stop);
  EXPECT_EQ(rec.events, (Strings{"row —|—|准备中", "take settings", "take ranges", "row 删时间段|1 段|处理中…",
                                 "reset —", "take frames", "status 已停止"}));
  EXPECT_EQ(last.action, "删时间段");
  EXPECT_EQ(last.status, "已停止");
}

}  // namespace
}  // namespace vidprune
