// vidprune-cli --detect and --detect-only on generated videos with planted
// faults: the findings listed, and cut frame-exactly with the sound in step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "media_tools/process/platform.h"
#include "media_tools/process/process.h"
#include "tests/cli/run_cli.h"
#include "media_tools/text/utf8_path.h"
#include "tests/edit_engine/beep_onset.h"
#include "tests/edit_engine/planted_source.h"
#include "tests/tools/fake_tools.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

using testing::run_cli;

Strings lines_of(const std::string& text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using testing::beep_onset;

class CliDetect : public ::testing::Test {
 protected:
  testing::ScratchDir scratch{"detect"};
  fs::path out = scratch.path() / "out";
};

TEST_F(CliDetect, DetectOnlyListsEveryFindingAndWritesNothing) {
  const std::string video = testing::indexed_planted_source();
  const CmdResult r = run_cli({"--detect-only", "--detect", "duplicate,flash,black", "--out", utf8_path(out), video});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const Strings lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  const std::string v = video + "\t";
  EXPECT_EQ(lines[0].rfind(v + "duplicate\t0.800000\t0.840000\t20\t20\t", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind(v + "flash\t2.400000\t2.440000\t60\t60\t", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind(v + "black\t2.800000\t2.840000\t70\t70\t1.000", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind(v + "black\t4.000000\t4.120000\t100\t102\t1.000", 0), 0u) << lines[3];
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliDetect, DetectCutsTheFindingsFrameExactlyWithTheSoundInStep) {
  const std::string video = testing::indexed_planted_source();
  ASSERT_NEAR(beep_onset(video), 4.8, 0.01);
  const CmdResult r = run_cli({"--detect", "duplicate,flash,black", "--out", utf8_path(out), video});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string final_path = utf8_path(out) + PATH_SEPARATORS[0] + "detect_indexed_删时间段_删单帧.mp4";
  EXPECT_NE(r.out.find("完成 → " + final_path), std::string::npos) << r.out;

  // Frame 20 repeated frame 19; 60 was a flash, 70 and 100..102 black. The
  // stretch is a range and the single frames lie before it, so each job
  // names its frames on the timeline it is given.
  std::vector<int> expected;
  for (int k = 0; k < 150; ++k)
    if (k != 20 && k != 60 && k != 70 && !(k >= 100 && k <= 102)) expected.push_back(k);
  EXPECT_EQ(testing::strip_indices(final_path), expected);
  // Six frames before the beep went, and their sound with them.
  EXPECT_NEAR(beep_onset(final_path), (120 - 6) / 25.0, 0.02);
}

TEST_F(CliDetect, CleanFootageGivesNothingToCut) {
  const CmdResult r = run_cli({"--detect", "duplicate,frozen,flash,black,silence", "--out", utf8_path(out),
                               testing::clean_source()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\t检测\t0处\t未检测到可删除的内容"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(out));
}

// A cut is listed as its own kind at the new scene's first frame, and never cut out.
TEST_F(CliDetect, CutsAreListedAndNeverDeleted) {
  const std::string video = testing::cut_source();
  const CmdResult listed = run_cli({"--detect-only", "--detect", "flash,cut", video});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  const Strings lines = lines_of(listed.out);
  ASSERT_EQ(lines.size(), 2u) << listed.out;
  EXPECT_EQ(lines[0].rfind(video + "\tflash\t1.960000\t2.000000\t49\t49\t", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind(video + "\tcut\t2.000000\t2.040000\t50\t50\t", 0), 0u) << lines[1];

  const CmdResult edited = run_cli({"--detect", "cut", "--out", utf8_path(out), video});
  EXPECT_EQ(edited.exit_code, 0) << edited.err;
  EXPECT_NE(edited.out.find("\t检测\t0处\t未检测到可删除的内容"), std::string::npos) << edited.out;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliDetect, UsageErrorsAndFailures) {
  const struct {
    Strings args;
    int exit_code;
    std::string message;  // part of standard error
    std::string line = {};  // the end of standard output; empty: nothing is written there
  } cases[] = {
      {{"--detect", "duplicate,blur", "x.mp4"}, 2, "--detect “duplicate,blur”：无法识别的检测类型"},
      {{"--detect", "", "x.mp4"}, 2, "无法识别的检测类型"},
      {{"--detect-only", "x.mp4"}, 2, "--detect-only：请用 --detect 给出要检测的类型"},
      {{"--detect-only", "--detect", "black", std::string(VIDPRUNE_FIXTURE_DIR) + "/audioonly.m4a"}, 1, "没有视频画面"},
      // Editing: the video's line says why, and the run goes on.
      {{"--detect", "black", std::string(VIDPRUNE_FIXTURE_DIR) + "/audioonly.m4a", testing::clean_source()}, 1,
       "没有视频画面", "\t检测\t0处\t未检测到可删除的内容，未生成文件\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CmdResult r = run_cli(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.line.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_NE(r.out.find("audioonly.m4a\t检测\t—\t"), std::string::npos) << r.out;
      EXPECT_TRUE(r.out.ends_with(c.line)) << r.out;
    }
  }
}

// The ffmpeg on the search path.
fs::path real_ffmpeg() {
  const std::string name = WIN ? "ffmpeg.exe" : "ffmpeg";
  std::istringstream dirs(std::getenv("PATH"));
  for (std::string dir; std::getline(dirs, dir, WIN ? ';' : ':');)
    if (fs::exists(fs::path(dir) / name)) return fs::path(dir) / name;
  return {};
}

// --detect-only runs ffmpeg alone: it needs no ffprobe, and a missing ffmpeg
// ends it as the start-up check would.
TEST_F(CliDetect, DetectOnlyNeedsFfmpegAlone) {
  const fs::path ffmpeg = real_ffmpeg();
  ASSERT_FALSE(ffmpeg.empty());
  const std::string video = testing::planted_source();
  const testing::FakeTools tools;  // none installed
  tools.only_on_path();

  const CmdResult missing = run_cli({"--detect-only", "--detect", "black", video});
  fs::copy_file(ffmpeg, tools.dir() / ffmpeg.filename());  // and still no ffprobe
  const CmdResult found = run_cli({"--detect-only", "--detect", "black", video});

  EXPECT_EQ(missing.exit_code, 3);
  EXPECT_TRUE(missing.err.starts_with("请先安装 FFmpeg/FFprobe 并加入系统 PATH。\n")) << missing.err;
  EXPECT_GT(missing.err.size(), std::string("请先安装 FFmpeg/FFprobe 并加入系统 PATH。\n").size() + 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(found.exit_code, 0) << found.err;
  EXPECT_EQ(lines_of(found.out).size(), 2u) << found.out;  // black 90 and black 100..102
}

}  // namespace
}  // namespace vidprune
