// vidprune-cli as a user's script runs it: output lines, exit statuses and
// the commands it makes, on fake tools where exactness matters and on the
// real ffmpeg end to end.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "edit_engine/output/output_paths.h"
#include "media_tools/process/platform.h"
#include "media_tools/process/process.h"
#include "tests/cli/run_cli.h"
#include "tests/edit_engine/fake_probe.h"
#include "tests/edit_engine/frame_index.h"
#include "tests/tools/fake_tools.h"
#include "tests/tools/scratch_dir.h"
#include "tests/tools/wait_until.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

using testing::run_cli;

// The full job, whose written argument lists the fake tools record.
CmdResult run_full(Strings args) {
  args.insert(args.begin(), "--full");
  return run_cli(std::move(args));
}

class CliTest : public ::testing::Test {
 protected:
  testing::FakeTools tools;
  std::string clip = tools.file("clip.mp4");
  std::string sep = std::string(1, PATH_SEPARATORS[0]);

  // ffprobe answers 30 s at 25 fps; ffmpeg records its arguments and fails
  // for a source named bad.mp4.
  // The outputs are checked: each holds what its job planned, `range_frames`
  // frames of the segment job, `frame_frames` of the frame job.
  void install_tools(std::int64_t range_frames = 725, std::int64_t frame_frames = 749) {
    tools.install("ffprobe", testing::probe_script() + checked_outputs(range_frames, frame_frames));
    tools.install("ffmpeg", "args " + tools.file("ffmpeg.json") +
                                "\n"
                                "touch $LAST\n"
                                "when bad.mp4 err Error opening input: Invalid data found\\n\n"
                                "when bad.mp4 err Conversion failed!\\n\n"
                                "when bad.mp4 exit 1\n");
  }
  static std::string checked_outputs(std::int64_t range_frames, std::int64_t frame_frames) {
    return testing::output_listing_script(range_frames, "_删时间段~vidprune-part-") +
           testing::output_listing_script(frame_frames, "_删单帧~vidprune-part-");
  }
  // The job's output argument: a temporary file beside the final one, which
  // then stands under the final name.
  static void expect_written_as(const std::string& output_arg, const std::string& final_path) {
    EXPECT_NE(output_arg, final_path);
    EXPECT_EQ(folder_of(output_arg), folder_of(final_path));
    EXPECT_EQ(ext_of(output_arg), ext_of(final_path));
    EXPECT_FALSE(fs::exists(native_path(output_arg)));
    EXPECT_TRUE(fs::exists(native_path(final_path)));
  }
  // The job commands ffmpeg received (the version check left out).
  std::vector<Strings> job_commands() const {
    std::vector<Strings> jobs;
    for (const Strings& args : tools.recorded_args("ffmpeg.json"))
      if (args != Strings{"-version"}) jobs.push_back(args);
    return jobs;
  }
};

TEST_F(CliTest, PrintsOneLinePerVideoAndExitsOneWhenAnyFailed) {
  install_tools(687);
  const std::string bad = tools.file("bad.mp4");
  const CmdResult r = run_full({"--range", "0:10", "0：12.5", clip, bad});
  EXPECT_EQ(r.exit_code, 1);
  const std::string out_path = utf8_path(tools.dir()) + sep + "clip_删时间段.mp4";
  EXPECT_EQ(r.out, clip + "\t删时间段\t1段 @ 25.000fps\t完成 → " + out_path + "\n" +  //
                       bad + "\t删时间段\t1 段\t失败：Error opening input: Invalid data found\n");
  // The failure's whole message; no progress bar when standard error is no terminal.
  EXPECT_EQ(r.err, bad + "：Error opening input: Invalid data found\nConversion failed!\n");
  const auto jobs = job_commands();
  ASSERT_EQ(jobs.size(), 2u);
  // The graph of the worked example, 10 s to 12.5 s cut with the audio kept;
  // frame 312 starts inside the range, so both resume at frame 313.
  EXPECT_EQ(jobs[0].at(8),
            "[0:a]aresample=min_hard_comp=0.001:first_pts=0,asplit=2[asrc0][asrc1];"
            "[0:v]trim=start=0.000000:end=10.000000,setpts=PTS-STARTPTS[v0];"
            "[asrc0]atrim=start=0.000000:end=10.000000,asetpts=PTS-STARTPTS[a0];"
            "[0:v]trim=start=12.520000:end=30.000000,setpts=PTS-STARTPTS[v1];"
            "[asrc1]atrim=start=12.520000:end=30.000000,asetpts=PTS-STARTPTS[a1];"
            "[v0][a0][v1][a1]concat=n=2:v=1:a=1[vout][aout]");
  expect_written_as(jobs[0].back(), out_path);
}

TEST_F(CliTest, WhatTheOutputCannotKeepIsNamedInTheLineAndOnStandardError) {
  tools.install("ffprobe", testing::probe_script("30.000000", "25/1", "h264",
                                                 R"({"codec_type":"video"},{"codec_type":"audio"},)"
                                                 R"({"codec_type":"subtitle","codec_name":"hdmv_pgs_subtitle"},)"
                                                 R"({"codec_type":"attachment","codec_name":"ttf"})") +
                               checked_outputs(725, 749));
  tools.install("ffmpeg", "touch $LAST\n");
  // Both jobs say it; the video's line and standard error say it once.
  const CmdResult r = run_full({"--range", "1", "2", "--frame", "5", clip});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string out_path = utf8_path(tools.dir()) + sep + "clip_删时间段_删单帧.mp4";
  EXPECT_EQ(r.out, clip + "\t删时间段+删单帧\t1段 @ 25.000fps，1帧 @ 25.000fps；未保留字幕流（hdmv_pgs_subtitle）；未保留附件（ttf）"
                          "\t完成 → " + out_path + "\n");
  EXPECT_EQ(r.err, clip + "：未保留字幕流（hdmv_pgs_subtitle）\n" + clip + "：未保留附件（ttf）\n");
}

TEST_F(CliTest, FramesWithoutAudioIntoTheOutputFolder) {
  install_tools(725, 749);
  const std::string out = tools.file("输出 目录");
  const CmdResult r = run_full({"--frame", "2.04", "--frame", "0：02.04", "--no-audio", "--out", out, clip});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string out_path = out + sep + "clip_删单帧.mp4";
  EXPECT_EQ(r.out, clip + "\t删单帧\t1帧 @ 25.000fps\t完成 → " + out_path + "\n");
  const auto jobs = job_commands();
  ASSERT_EQ(jobs.size(), 1u);
  // 2.04 s, however written, is frame 51.
  EXPECT_EQ(jobs[0].at(8), "select='not(eq(n\\,51))',setpts=N/(25.0*TB)");
  EXPECT_EQ(jobs[0].end()[-2], "-an");
  expect_written_as(jobs[0].back(), out_path);
}

TEST_F(CliTest, FramesCutTheSoundAlongUnlessTheAudioIsToBeCopied) {
  install_tools();
  const struct {
    Strings flags;
    std::string filter_option;
    Strings audio;
  } cases[] = {
      {{}, "-filter_complex", {"-map", "[aout]", "-c:a", "aac", "-b:a", "192k", "-shortest"}},
      {{"--copy-audio"}, "-vf", {"-c:a", "copy", "-shortest"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter_option);
    fs::remove(tools.file("ffmpeg.json"));
    Strings args = c.flags;
    args.insert(args.end(), {"--frame", "2.04", clip});
    const CmdResult r = run_full(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto jobs = job_commands();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].at(7), c.filter_option);
    EXPECT_EQ(Strings(jobs[0].end() - 1 - c.audio.size(), jobs[0].end() - 1), c.audio);
  }
}

TEST_F(CliTest, ABareFileNameWritesIntoTheCurrentFolder) {
  install_tools();
  const fs::path before = fs::current_path();
  fs::current_path(tools.dir());
  const CmdResult r = run_full({"--range", "1", "2", "clip.mp4"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string out_path = "." + sep + "clip_删时间段.mp4";
  EXPECT_EQ(r.out, "clip.mp4\t删时间段\t1段 @ 25.000fps\t完成 → " + out_path + "\n");
  ASSERT_EQ(job_commands().size(), 1u);
  expect_written_as(job_commands()[0].back(), out_path);
  fs::current_path(before);
}

TEST_F(CliTest, AVideosOwnFolderIsUsedExactlyAsNamed) {
  install_tools();
  // The names from UTF-8 text: fs::path would read a narrow literal in the
  // ANSI code page on Windows.
  const fs::path folder = tools.dir() / native_path(" 两边有空格 ");
  fs::create_directory(folder);
  const std::string video = utf8_path(folder / "clip.mp4");
  const CmdResult r = run_full({"--range", "1", "2", video});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string out_path = utf8_path(folder) + sep + "clip_删时间段.mp4";
  EXPECT_EQ(r.out, video + "\t删时间段\t1段 @ 25.000fps\t完成 → " + out_path + "\n");
  EXPECT_TRUE(fs::exists(folder / native_path("clip_删时间段.mp4")));
}

TEST_F(CliTest, ARunWhoseOutputsClashIsRefusedBeforeAnythingRuns) {
  install_tools();
  tools.install("ffprobe", "args " + tools.file("ffprobe.json") + "\n");
  fs::create_directories(tools.dir() / "a");
  fs::create_directories(tools.dir() / "b");
  const std::string a = tools.file("a") + sep + "x.mp4", b = tools.file("b") + sep + "x.mp4";
  const std::string cut = tools.file("x_删时间段.mp4"), x = tools.file("x.mp4");
  const std::string out = tools.file("out");
  const struct {
    Strings args;
    Strings named;  // paths the message names
  } cases[] = {
      // Both write out/x_删时间段.mp4.
      {{"--range", "1", "2", "--out", out, a, b}, {a, b, out + sep + "x_删时间段.mp4"}},
      // x.mp4's output beside it is the other video.
      {{"--range", "1", "2", cut, x}, {x, cut}},
      {{"--frame", "1", x, x}, {x, tools.file("x_删单帧.mp4")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CmdResult r = run_cli(c.args);
    EXPECT_EQ(r.exit_code, 2);
    for (const std::string& path : c.named) EXPECT_NE(r.err.find("“" + path + "”"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(tools.file("ffmpeg.json")));
  EXPECT_FALSE(fs::exists(tools.file("ffprobe.json")));
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliTest, UsageErrorsExitTwoAndRunNothing) {
  install_tools();
  tools.install("ffprobe", "args " + tools.file("ffprobe.json") + "\n");
  const struct {
    Strings args;
    std::string message;  // part of standard error
  } cases[] = {
      {{"--frame", "12abc", clip}, "--frame “12abc”："},
      {{"--frame=-1", clip}, "--frame “-1”：时间点不能为负数"},
      {{"--range", "1:2:3:4", "5", clip}, "--range “1:2:3:4”：时间格式错误"},
      {{"--range", "1", "--frame", "2", clip}, "--range “--frame”："},
      {{"--range", "5", "5.0", clip}, "开始时间与结束时间相同，无法添加区间"},
      {{clip}, "请先添加“删单帧”或“删时间段”规则。"},
      {{"--range", "2e9", "3e9", clip}, "请先添加“删单帧”或“删时间段”规则。"},  // beyond the bound: dropped
      {{"--range", "1", "2"}, "命令行参数有误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CmdResult r = run_cli(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(tools.file("ffmpeg.json")));
  EXPECT_FALSE(fs::exists(tools.file("ffprobe.json")));
}

#ifndef _WIN32
// A named pipe or a folder given as a video fails that video at once, with
// no tool started: ffprobe would wait for ever for a pipe's writer.
TEST_F(CliTest, WhatIsNotAFileFailsBeforeAnyToolRuns) {
  tools.install("ffprobe", "args " + tools.file("ffprobe.json") + "\n");
  tools.install("ffmpeg", "args " + tools.file("ffmpeg.json") + "\n");
  const std::string pipe = tools.file("x.mp4");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = tools.file("folder.mp4");
  fs::create_directory(native_path(folder));
  const CmdResult r = run_cli({"--range", "1", "2", pipe, folder});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("失败：“" + pipe + "”是命名管道，不是普通文件，无法读取。"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("失败：“" + folder + "”是文件夹，不是普通文件，无法读取。"), std::string::npos) << r.out;
  // The tools ran only for the start-up check, never on either path.
  for (const char* tool : {"ffprobe.json", "ffmpeg.json"})
    for (const Strings& call : tools.recorded_args(tool))
      for (const std::string& arg : call) EXPECT_TRUE(arg != pipe && arg != folder) << tool;
}
#endif

// A rule that the video cannot hold fails that video with a message on
// standard error, before ffmpeg runs: a frame past its end as a range past it.
TEST_F(CliTest, RulesPastTheEndOfTheVideoFailIt) {
  install_tools();
  const struct {
    Strings rules;
    std::string message;
  } cases[] = {
      {{"--range", "31", "40"}, "没有有效的删除区间。"},
      {{"--frame", "31"}, "时间点 31.000s 不在视频内（视频时长 00:30.000），无法删除该帧。"},
      {{"--frame", "2", "--frame", "30"}, "时间点 30.000s 不在视频内（视频时长 00:30.000），无法删除该帧。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.rules));
    Strings args = c.rules;
    args.push_back(clip);
    const CmdResult r = run_cli(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, clip + "：" + c.message + "\n");
    EXPECT_TRUE(r.out.ends_with("\t失败：" + c.message + "\n")) << r.out;
  }
  EXPECT_TRUE(job_commands().empty());
}

TEST_F(CliTest, MissingToolsExitThreeWithTheStartUpMessage) {
  const struct {
    const char* ffmpeg;   // script, or nullptr for no ffmpeg on PATH
    const char* ffprobe;  // likewise
    const char* reason;   // nullptr: the operating system's text
  } cases[] = {
      {nullptr, "", nullptr},
      {"exit 1\n", "", "FFmpeg 不可用"},
      {"", nullptr, nullptr},
      {"", "exit 1\n", "FFprobe 不可用"},
  };
  const std::string head = "请先安装 FFmpeg/FFprobe 并加入系统 PATH。\n";
  for (const auto& c : cases) {
    testing::FakeTools only;
    only.only_on_path();
    if (c.ffmpeg) only.install("ffmpeg", c.ffmpeg);
    if (c.ffprobe) only.install("ffprobe", c.ffprobe);
    const CmdResult r = run_cli({"--range", "1", "2", clip});
    EXPECT_EQ(r.exit_code, 3);
    ASSERT_TRUE(r.err.starts_with(head)) << r.err;
    if (c.reason) EXPECT_EQ(r.err, head + c.reason + "\n");
    else EXPECT_GT(r.err.size(), head.size() + 1);
    EXPECT_EQ(r.out, "");
  }
}

#ifndef _WIN32
// The processes running the program at `exe` (by /proc/PID/exe).
std::vector<pid_t> running(const fs::path& exe) {
  std::vector<pid_t> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path() / "exe", ec) == exe) pids.push_back(std::stoi(entry.path().filename()));
  }
  return pids;
}

// Sends the signal to the one vidprune-cli this test started (other tests
// may run the program at the same time).
void signal_cli(int sig) {
  std::vector<pid_t> ours;
  for (const pid_t pid : running(fs::canonical(VIDPRUNE_CLI))) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string rest;
    std::getline(stat, rest);
    // "PID (NAME) STATE PPID ...": the parent follows the name's last ")".
    std::istringstream fields(rest.substr(rest.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == ::getpid()) ours.push_back(pid);
  }
  ASSERT_EQ(ours.size(), 1u);
  ::kill(ours.front(), sig);
}

// Every video gets its line whichever way the run was interrupted, the
// program ends with 130 and no tool it started is left running (it waits
// for its children before it reports, or kills them before it exits).
// A tool that ignores the end request and goes silent is killed after the
// grace period by the first interrupt alone; a second interrupt kills it at
// once and ends the program.
TEST_F(CliTest, InterruptsEndEveryChildAndReportEveryVideo) {
  const struct {
    const char* name;
    std::string tool;  // the one that hangs
    bool ignores_term;
    int sig;
    bool second;  // a second interrupt once the tool was asked to end
  } cases[] = {
      {"SIGTERM, ffmpeg", "ffmpeg", false, SIGTERM, false},
      {"SIGINT, probe", "ffprobe", false, SIGINT, false},
      {"one SIGINT, silent probe ignoring the end request", "ffprobe", true, SIGINT, false},
      {"one SIGINT, silent ffmpeg ignoring the end request", "ffmpeg", true, SIGINT, false},
      {"two SIGINTs, silent ffmpeg ignoring the end request", "ffmpeg", true, SIGINT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tools.file("hanging"));
    fs::remove(tools.file("asked"));
    const std::string hanging = "when -version exit 0\n" +
                                std::string(c.ignores_term ? "ignore-term $DIR/asked\n" : "") +
                                "touch $DIR/hanging\nsleep 60000\n";
    tools.install("ffprobe", c.tool == "ffprobe" ? hanging : testing::probe_script());
    tools.install("ffmpeg", c.tool == "ffmpeg" ? hanging : "exit 0\n");
    const std::string second = tools.file("second.mp4");
    const auto cli = _popen_hidden({VIDPRUNE_CLI, "--range", "1", "2", clip, second}, {.err = StreamChoice::Null});
    ASSERT_TRUE(tools.made("hanging"));

    signal_cli(c.sig);
    if (c.second) {
      ASSERT_TRUE(tools.made("asked"));
      signal_cli(c.sig);
    }
    const std::string out = cli->read_all(StdStream::Out);
    EXPECT_EQ(cli->wait(), 130);
    EXPECT_EQ(out, clip + "\t删时间段\t1 段\t已停止\n" + second + "\t—\t—\t已停止\n");
    if (c.ignores_term) {
      EXPECT_TRUE(fs::exists(tools.file("asked")));
    }
    // A second interrupt kills the tool and ends the program at once: the
    // kill may take its effect a moment after the program is gone.
    EXPECT_TRUE(testing::wait_until([&] { return running(tools.dir() / c.tool).empty(); }, std::chrono::minutes(1)))
        << running(tools.dir() / c.tool).size() << " still running";
  }
}
#endif

TEST(CliEndToEnd, CutsRangesThenFramesOnTheRealFfmpeg) {
  const testing::ScratchDir scratch("cli");
  const fs::path out = scratch.path() / "out";
  const CmdResult r = run_cli({"--smart", "--range", "1", "2", "--frame", "00:03", "--out", utf8_path(out),
                               testing::fixture("index25.mp4")});
  const std::string final_path = utf8_path(out) + PATH_SEPARATORS[0] + "index25_删时间段_删单帧.mp4";
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, testing::fixture("index25.mp4") +
                       "\t删时间段+删单帧\t1段 @ 25.000fps（智能），1帧 @ 25.000fps（智能）\t完成 → " + final_path +
                       "\n");
  // Frames 25..49 cut, and the frame at 3 s of the video as given: frame 75.
  EXPECT_EQ(testing::frame_indices(final_path),
            testing::joined({testing::span_of(0, 25), testing::span_of(50, 75), testing::span_of(76, 250)}));
}

TEST(CliEndToEnd, SmartRenderingSaysWhichWayEachJobWent) {
  const testing::ScratchDir scratch("cli");
  const fs::path out = scratch.path() / "out";
  const std::string sep(1, PATH_SEPARATORS[0]);
  const std::string h264 = testing::fixture("index25_gop50.mp4"), mpeg4 = testing::fixture("index25_gop50_mpeg4.mp4");

  // Smart rendering is the default, on a video this small too (it loses
  // less than a second there and keeps the copied frames exact).
  const CmdResult by_default = run_cli({"--range", "2.2", "2.6", "--out", utf8_path(out), h264});
  EXPECT_EQ(by_default.exit_code, 0) << by_default.err;
  EXPECT_EQ(by_default.out, h264 + "\t删时间段\t1段 @ 25.000fps（智能）\t完成 → " + utf8_path(out) + sep +
                                "index25_gop50_删时间段.mp4\n");
  // --smart asks for it wherever it can run, a cut every group included.
  const CmdResult smart =
      run_cli({"--smart", "--range", "2.2", "2.6", "--frame", "7.3", "--out", utf8_path(out), h264});
  EXPECT_EQ(smart.exit_code, 0) << smart.err;
  const std::string smart_path = utf8_path(out) + sep + "index25_gop50_删时间段_删单帧.mp4";
  EXPECT_EQ(smart.out, h264 + "\t删时间段+删单帧\t1段 @ 25.000fps（智能），1帧 @ 25.000fps（智能）\t完成 → " +
                           smart_path + "\n");
  // Frames 55..64 cut; 7.3 s of the source is its frame 182 (182.5 frames in, halves to even).
  EXPECT_EQ(testing::frame_indices(smart_path),
            testing::joined({testing::span_of(0, 55), testing::span_of(65, 182), testing::span_of(183, 300)}));

  // MPEG-4 part 2 is left to the full re-encode, which says why.
  const CmdResult full = run_cli({"--smart", "--range", "2.2", "2.6", "--out", utf8_path(out), mpeg4});
  EXPECT_EQ(full.exit_code, 0) << full.err;
  const std::string full_path = utf8_path(out) + sep + "index25_gop50_mpeg4_删时间段.mp4";
  EXPECT_EQ(full.out, mpeg4 + "\t删时间段\t1段 @ 25.000fps（完整重编码：编码 mpeg4 不能智能拼接）\t完成 → " + full_path +
                          "\n");
  EXPECT_EQ(testing::frame_indices(full_path), testing::joined({testing::span_of(0, 55), testing::span_of(65, 300)}));

  // --full runs the full re-encode and says nothing of smart rendering.
  const CmdResult asked_full = run_cli({"--full", "--range", "2.2", "2.6", "--out", utf8_path(out), h264});
  EXPECT_EQ(asked_full.exit_code, 0) << asked_full.err;
  EXPECT_EQ(asked_full.out, h264 + "\t删时间段\t1段 @ 25.000fps\t完成 → " + utf8_path(out) + sep +
                                "index25_gop50_删时间段.mp4\n");
  EXPECT_NE(run_cli({"--full", "--smart", h264}).exit_code, 0);
}

}  // namespace
}  // namespace vidprune
