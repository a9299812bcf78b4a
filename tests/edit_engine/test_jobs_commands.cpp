// The two deletion jobs against a fake ffprobe with scripted facts and a fake
// ffmpeg that records its arguments: the exact command lines, counts and
// failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit_engine/failure_status.h"
#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/smart/smart_jobs.h"
#include "media_tools/process/platform.h"
#include "tests/edit_engine/fake_probe.h"
#include "tests/tools/fake_tools.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The words that begin each command compared here. The fake tool records only its arguments, so
// ffmpeg_args() puts the program's name in front to match this list.
const Strings LEADING = {"ffmpeg", "-loglevel", "level+info", "-hide_banner", "-nostdin"};

class JobCommandsTest : public ::testing::Test {
 protected:
  // Must stay declared before src and out: members are initialised in order of declaration, and
  // both paths are asked of it.
  testing::FakeTools tools;
  std::string src = tools.file("clip.mp4");
  std::string out = tools.file("out");

  void install(const std::string& rate = "25/1", const std::string& ffmpeg_script = "") {
    tools.install("ffprobe", testing::probe_script("30.000000", rate));
    // Like ffmpeg, it makes its output file before anything can fail.
    tools.install("ffmpeg", "args " + tools.file("ffmpeg.json") + "\ntouch $LAST\n" + ffmpeg_script);
  }
  // A fake ffprobe that also answers the check of the output: it holds
  // `frames` frames of the source's rate, what the plan asks for.
  void answer_check(std::int64_t frames, const std::string& rate = "25/1",
                    const std::string& streams = R"({"codec_type":"video"},{"codec_type":"audio"})") {
    const int num = std::stoi(rate), den = std::stoi(rate.substr(rate.find('/') + 1));
    tools.install("ffprobe", testing::probe_script("30.000000", rate, "h264", streams) +
                                 testing::output_listing_script(frames, "~vidprune-part-", num, den));
  }
  std::string out_file(const std::string& name) const { return out + PATH_SEPARATORS[0] + name; }
  // The one ffmpeg command line of the job.
  Strings ffmpeg_args() const {
    const auto calls = tools.recorded_args("ffmpeg.json");
    EXPECT_EQ(calls.size(), 1u);
    Strings args = {"ffmpeg"};
    if (!calls.empty()) args.insert(args.end(), calls.back().begin(), calls.back().end());
    return args;
  }
  bool ffmpeg_ran() const { return fs::exists(tools.file("ffmpeg.json")); }
};

// The command with its last argument, the temporary file that ffmpeg wrote
// beside the final one and that was then renamed to it, given as the final
// path.
Strings with_final_output(Strings args, const std::string& final_path) {
  // An EXPECT does not end the function, so the plain check after it is what keeps back() from
  // being called on an empty list.
  EXPECT_FALSE(args.empty());
  if (args.empty()) return args;
  const fs::path temp = native_path(args.back());
  // The temporary file shares the folder, so that the rename needs no copy between volumes, and
  // the extension, from which ffmpeg chooses the container. The job must have finished before this
  // is called: the checks below want the temporary name gone and the final one present.
  EXPECT_EQ(temp.parent_path(), native_path(final_path).parent_path());
  EXPECT_EQ(temp.extension(), native_path(final_path).extension());
  EXPECT_NE(args.back(), final_path);
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::exists(native_path(final_path)));
  args.back() = final_path;
  return args;
}

// The message of the error that the job ends with ("" when it succeeds).
template <class Job>
std::string error_of(Job job) {
  // Only runtime errors are turned into text. An exception of another kind passes through and
  // fails the test, rather than being compared as a message.
  try {
    job();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// Takes the first list by value and returns it, so constants such as LEADING stay unchanged and
// calls can be nested in the order of the command line.
Strings concat(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(JobCommandsTest, SegmentJobWritesTheWorkedExampleCommands) {
  // 12.5 s lies inside frame 312 (12.48 s to 12.52 s), which starts inside the
  // range and goes with it: picture and sound resume at frame 313. The sound
  // is laid on the file's timeline by its timestamps before it is cut, so
  // that a hole in it stays a hole.
  install();
  answer_check(687);
  const std::string with_audio =
      "[0:a]aresample=min_hard_comp=0.001:first_pts=0,asplit=2[asrc0][asrc1];"
      "[0:v]trim=start=0.000000:end=10.000000,setpts=PTS-STARTPTS[v0];"
      "[asrc0]atrim=start=0.000000:end=10.000000,asetpts=PTS-STARTPTS[a0];"
      "[0:v]trim=start=12.520000:end=30.000000,setpts=PTS-STARTPTS[v1];"
      "[asrc1]atrim=start=12.520000:end=30.000000,asetpts=PTS-STARTPTS[a1];"
      "[v0][a0][v1][a1]concat=n=2:v=1:a=1[vout][aout]";
  const std::string video_only =
      "[0:v]trim=start=0.000000:end=10.000000,setpts=PTS-STARTPTS[v0];"
      "[0:v]trim=start=12.520000:end=30.000000,setpts=PTS-STARTPTS[v1];"
      "[v0][v1]concat=n=2:v=1:a=0[vout]";
  const std::string dst = out_file("clip_删时间段.mp4");
  const Strings head = {"-y", "-i", src, "-filter_complex"};
  const Strings video = {"-map", "[vout]", "-c:v", "libx264", "-pix_fmt", "yuv420p"};
  const struct {
    bool keep_audio;
    Strings args;
  } cases[] = {
      {true, concat(concat(concat(LEADING, head), concat({with_audio}, video)),
                    {"-map", "[aout]", "-c:a", "aac", "-b:a", "192k", "-shortest", dst})},
      {false, concat(concat(concat(LEADING, head), concat({video_only}, video)), {"-an", dst})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep_audio);
    fs::remove(tools.file("ffmpeg.json"));
    const TimeRange ranges[] = {{10, 12.5}};
    const JobResult r = process_delete_ranges(src, ranges, c.keep_audio, out);
    EXPECT_EQ(with_final_output(ffmpeg_args(), dst), c.args);
    EXPECT_EQ(ffmpeg_args().size(), c.keep_audio ? 24u : 18u);
    EXPECT_EQ(r.output_path, dst);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.fps, 25.0);
  }
}

TEST_F(JobCommandsTest, SegmentJobKeepsTheComplementAndCountsMergedRanges) {
  install();
  const struct {
    const char* name;
    std::vector<TimeRange> ranges;
    std::string graph;  // video only
    int count;
    std::int64_t frames;  // of the output
  } cases[] = {
      {"from zero", {{0, 5}},
       "[0:v]trim=start=5.000000:end=30.000000,setpts=PTS-STARTPTS[v0];[v0]concat=n=1:v=1:a=0[vout]", 1, 625},
      {"to the end and past it", {{20, 45}},
       "[0:v]trim=start=0.000000:end=20.000000,setpts=PTS-STARTPTS[v0];[v0]concat=n=1:v=1:a=0[vout]", 1, 500},
      {"overlapping, touching, reversed and outside", {{4, 2}, {3, 5}, {5, 6}, {40, 50}, {-3, -1}},
       "[0:v]trim=start=0.000000:end=2.000000,setpts=PTS-STARTPTS[v0];"
       "[0:v]trim=start=6.000000:end=30.000000,setpts=PTS-STARTPTS[v1];[v0][v1]concat=n=2:v=1:a=0[vout]", 1, 650},
      {"two apart", {{20, 25}, {1, 2}},
       "[0:v]trim=start=0.000000:end=1.000000,setpts=PTS-STARTPTS[v0];"
       "[0:v]trim=start=2.000000:end=20.000000,setpts=PTS-STARTPTS[v1];"
       "[0:v]trim=start=25.000000:end=30.000000,setpts=PTS-STARTPTS[v2];[v0][v1][v2]concat=n=3:v=1:a=0[vout]", 2, 600},
      // Cut points move onto the frame grid: a range removes the frames that
      // start inside it (as written to the microsecond), no other.
      {"a keep stretch in which no frame starts is left out", {{0.0000001, 10}},
       "[0:v]trim=start=10.000000:end=30.000000,setpts=PTS-STARTPTS[v0];[v0]concat=n=1:v=1:a=0[vout]", 1, 500},
      {"ends inside frames", {{12.3456785, 13.01}, {20.03, 2.0000005}},
       "[0:v]trim=start=0.000000:end=2.040000,setpts=PTS-STARTPTS[v0];"
       "[0:v]trim=start=20.040000:end=30.000000,setpts=PTS-STARTPTS[v1];[v0][v1]concat=n=2:v=1:a=0[vout]", 1, 300},
      // The one-frame stretch at the start gives concat no length: the joined
      // frames are renumbered.
      {"two one-frame ranges with mid-frame ends", {{0.03, 0.05}, {0.13, 0.17}},
       "[0:v]trim=start=0.000000:end=0.040000,setpts=PTS-STARTPTS[v0];"
       "[0:v]trim=start=0.080000:end=0.160000,setpts=PTS-STARTPTS[v1];"
       "[0:v]trim=start=0.200000:end=30.000000,setpts=PTS-STARTPTS[v2];"
       "[v0][v1][v2]concat=n=3:v=1:a=0,setpts=N/(25.0*TB)[vout]", 2, 748},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tools.file("ffmpeg.json"));
    answer_check(c.frames);
    const JobResult r = process_delete_ranges(src, c.ranges, false, out);
    EXPECT_EQ(ffmpeg_args().at(9), c.graph);
    EXPECT_EQ(r.count, c.count);
  }
}

TEST(BuildConcatFilter, WritesTimesWithSixDecimalsCorrectlyRounded) {
  // 12.3456785 is stored just below the half-way point, 2.0000005 just above.
  const TimeRange keep[] = {{0.0000001, 2.0000005}, {12.3456785, 30}};
  EXPECT_EQ(build_concat_filter(keep, false).graph,
            "[0:v]trim=start=0.000000:end=2.000001,setpts=PTS-STARTPTS[v0];"
            "[0:v]trim=start=12.345678:end=30.000000,setpts=PTS-STARTPTS[v1];[v0][v1]concat=n=2:v=1:a=0[vout]");
  EXPECT_EQ(build_audio_concat(keep),
            "[0:a]aresample=min_hard_comp=0.001:first_pts=0,asplit=2[asrc0][asrc1];"
            "[asrc0]atrim=start=0.000000:end=2.000001,asetpts=PTS-STARTPTS[a0];"
            "[asrc1]atrim=start=12.345678:end=30.000000,asetpts=PTS-STARTPTS[a1];[a0][a1]concat=n=2:v=0:a=1[aout]");
}

TEST_F(JobCommandsTest, FrameJobWritesTheWorkedExampleCommandsWhenTheAudioIsCopiedOrDropped) {
  const std::string dst = out_file("clip_删单帧.mp4");
  const Strings tail = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
  const struct {
    std::string rate;
    bool keep_audio;
    Strings args;
    double fps;
  } cases[] = {
      {"25/1", true,
       concat(concat(LEADING, {"-y", "-i", src, "-vf", "select='not(eq(n\\,25)+eq(n\\,51))',setpts=N/(25.0*TB)",
                               "-r", "25.000000"}),
              concat(tail, {"-c:a", "copy", "-shortest", dst})),
       25.0},
      {"25/1", false,
       concat(concat(LEADING, {"-y", "-i", src, "-vf", "select='not(eq(n\\,25)+eq(n\\,51))',setpts=N/(25.0*TB)",
                               "-r", "25.000000"}),
              concat(tail, {"-an", dst})),
       25.0},
      // 1.0 s and 2.04 s at 29.97 fps: products 29.97 and 61.14.
      {"30000/1001", true,
       concat(concat(LEADING, {"-y", "-i", src, "-vf",
                               "select='not(eq(n\\,30)+eq(n\\,61))',setpts=N/(29.97002997002997*TB)", "-r",
                               "29.970030"}),
              concat(tail, {"-c:a", "copy", "-shortest", dst})),
       30000.0 / 1001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate + (c.keep_audio ? " with audio" : " without audio"));
    install(c.rate);
    answer_check(c.rate == "25/1" ? 748 : 898, c.rate);  // 750 or 900 frames less two
    fs::remove(tools.file("ffmpeg.json"));
    const double instants[] = {2.04, 1.0};
    const JobResult r = process_delete_frames(src, instants, c.keep_audio, out, {}, true);
    EXPECT_EQ(with_final_output(ffmpeg_args(), dst), c.args);
    EXPECT_EQ(ffmpeg_args().size(), c.keep_audio ? 20u : 18u);
    EXPECT_EQ(r.output_path, dst);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.fps, c.fps);
  }
}

TEST_F(JobCommandsTest, FrameJobCutsTheSoundOfEachDroppedFrameWithIt) {
  // The track laid on the file's timeline once, then cut into three.
  const std::string track = "[0:a]aresample=min_hard_comp=0.001:first_pts=0,asplit=3[asrc0][asrc1][asrc2];";
  const auto atrim = [](int i, const char* from, const char* to) {
    return "[asrc" + std::to_string(i) + "]atrim=start=" + from + ":end=" + to + ",asetpts=PTS-STARTPTS[a" +
           std::to_string(i) + "];";
  };
  const std::string vf = "select='not(eq(n\\,25)+eq(n\\,51))',setpts=N/(25.0*TB)";
  const std::string pal = "[0:v]" + vf + "[vout];" + track + atrim(0, "0.000000", "1.000000") +
                          atrim(1, "1.040000", "2.040000") + atrim(2, "2.080000", "30.000000") +
                          "[a0][a1][a2]concat=n=3:v=0:a=1[aout]";
  // Frames 30 and 61 at 29.97 fps start at 1.001 s and 2.0353667 s; 900
  // frames start before 30 s.
  const std::string ntsc =
      "[0:v]select='not(eq(n\\,30)+eq(n\\,61))',setpts=N/(29.97002997002997*TB)[vout];" + track +
      atrim(0, "0.000000", "1.001000") + atrim(1, "1.034367", "2.035367") + atrim(2, "2.068733", "30.030000") +
      "[a0][a1][a2]concat=n=3:v=0:a=1[aout]";
  const std::string both = R"({"codec_type":"video"},{"codec_type":"audio"})";
  const struct {
    const char* name;
    std::string rate;
    std::string streams;
    std::string ext;
    Strings filter;  // the filter option and its text
    std::string rate_arg;
    Strings audio;
  } cases[] = {
      {"25 fps", "25/1", both, ".mp4", {"-filter_complex", pal, "-map", "[vout]"}, "25.000000",
       {"-map", "[aout]", "-c:a", "aac", "-b:a", "192k", "-shortest"}},
      {"29.97 fps", "30000/1001", both, ".mp4", {"-filter_complex", ntsc, "-map", "[vout]"}, "29.970030",
       {"-map", "[aout]", "-c:a", "aac", "-b:a", "192k", "-shortest"}},
      {"WebM takes Opus", "25/1", R"({"codec_type":"audio"},{"codec_type":"video"})", ".webm",
       {"-filter_complex", pal, "-map", "[vout]"}, "25.000000",
       {"-map", "[aout]", "-c:a", "libopus", "-b:a", "192k", "-shortest"}},
      {"no audio stream to cut: the written copy", "25/1", R"({"codec_type":"video"})", ".mp4", {"-vf", vf},
       "25.000000", {"-c:a", "copy", "-shortest"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = tools.file("clip" + c.ext);
    answer_check(c.rate == "25/1" ? 748 : 898, c.rate, c.streams);
    tools.install("ffmpeg", "args " + tools.file("ffmpeg.json") + "\ntouch $LAST\n");
    fs::remove(tools.file("ffmpeg.json"));
    const double instants[] = {2.04, 1.0};
    const JobResult r = process_delete_frames(source, instants, true, out);
    const Strings expected =
        concat(concat(concat(LEADING, {"-y", "-i", source}), c.filter),
               concat(concat({"-r", c.rate_arg, "-c:v", "libx264", "-pix_fmt", "yuv420p"}, c.audio),
                      {out_file("clip_删单帧" + c.ext)}));
    EXPECT_EQ(with_final_output(ffmpeg_args(), r.output_path), expected);
  }
}

TEST_F(JobCommandsTest, FrameJobDropsEachFrameOnceAndRefusesInstantsOutsideTheVideo) {
  install();
  const struct {
    const char* name;
    std::vector<double> instants;
    std::string select;
    int count;
  } cases[] = {
      {"0.1 s and 0.06 s fall on one frame", {0.1, 0.06, 0.1}, "select='not(eq(n\\,2))'", 1},
      {"zero is the first frame", {0}, "select='not(eq(n\\,0))'", 1},
      {"the last half frame is the last frame", {29.999998, 29.99}, "select='not(eq(n\\,749))'", 1},
      {"nothing given", {}, "select='1'", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tools.file("ffmpeg.json"));
    answer_check(750 - c.count);
    const JobResult r = process_delete_frames(src, c.instants, false, out);
    EXPECT_EQ(ffmpeg_args().at(9), c.select + ",setpts=N/(25.0*TB)");
    EXPECT_EQ(r.count, c.count);
  }
  fs::remove(tools.file("ffmpeg.json"));
  fs::remove_all(out);
  const struct {
    std::vector<double> instants;
    const char* message;
  } refused[] = {
      {{1, -0.5}, "时间点 -0.500s 不在视频内（视频时长 00:30.000），无法删除该帧。"},
      {{-1e-9}, "时间点 -0.000s 不在视频内（视频时长 00:30.000），无法删除该帧。"},
      {{29.9999995}, "时间点 30.000s 不在视频内（视频时长 00:30.000），无法删除该帧。"},
      {{1, 31}, "时间点 31.000s 不在视频内（视频时长 00:30.000），无法删除该帧。"},
  };
  for (const auto& r : refused)
    EXPECT_EQ(error_of([&] { process_delete_frames(src, r.instants, false, out); }), r.message);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(ffmpeg_ran());
}

// Two different failures. Nothing to do covers an empty list, ranges wholly outside the video and
// one too short to count; nothing to keep is judged after merging and clipping, so 0 to 10 and 10
// to 45 together cover all 30 s.
TEST_F(JobCommandsTest, RangesThatLeaveNothingToDoOrNothingToKeepFailBeforeAnyFolderExists) {
  install();
  const struct {
    std::vector<TimeRange> ranges;
    const char* message;
  } cases[] = {
      {{}, "没有有效的删除区间。"},
      {{{30, 40}, {-2, -1}}, "没有有效的删除区间。"},
      {{{5, 5.0000000005}}, "没有有效的删除区间。"},
      {{{0, 30}}, "删除区间覆盖了整段视频。"},
      {{{0, 10}, {10, 45}}, "删除区间覆盖了整段视频。"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of([&] { process_delete_ranges(src, c.ranges, true, out); }), c.message);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(ffmpeg_ran());
}

TEST_F(JobCommandsTest, AFailedProbeEndsEitherJobBeforeAnyFolderExists) {
  // In these scripts "\\n" is the line break that the tool prints, and the "\n" after it ends the
  // script line. The printed break is part of the expected message, so the text of ffprobe is
  // passed on untrimmed.
  tools.install("ffprobe", "err clip.mp4: No such file or directory\\n\nexit 1\n");
  // Installed although it should not run: without its recording line, the missing ffmpeg.json at
  // the end would prove nothing.
  tools.install("ffmpeg", "args " + tools.file("ffmpeg.json") + "\n");
  const TimeRange ranges[] = {{1, 2}};
  const double instants[] = {1};
  const std::string message = "clip.mp4: No such file or directory\n";  // ffprobe's own text
  EXPECT_EQ(error_of([&] { process_delete_ranges(src, ranges, true, out); }), message);
  EXPECT_EQ(error_of([&] { process_delete_frames(src, instants, true, out); }), message);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(ffmpeg_ran());
}

TEST_F(JobCommandsTest, AFailedFfmpegRunFailsWithTheSummaryOfItsLog) {
  install("25/1",
          "err Input #0, mov,mp4, from 'clip.mp4':\\n\n"
          "err   Duration: 00:00:30.00, start: 0.000000, bitrate: 500 kb/s\\n\n"
          "err Stream specifier ':a' in filtergraph description matches no streams.\\n\n"
          "exit 1\n");
  const std::string summary =
      "Duration: 00:00:30.00, start: 0.000000, bitrate: 500 kb/s\n"
      "Stream specifier ':a' in filtergraph description matches no streams.";
  const TimeRange ranges[] = {{1, 2}};
  const double instants[] = {1};
  std::vector<double> calls;
  const RunHooks hooks{.on_progress = [&](double p) { calls.push_back(p); }};
  EXPECT_EQ(error_of([&] { process_delete_ranges(src, ranges, true, out, hooks); }), summary);
  EXPECT_EQ(error_of([&] { process_delete_frames(src, instants, true, out, hooks); }), summary);
  EXPECT_EQ(calls, (std::vector<double>{0.0, 0.0}));  // the runner's final report of a failure
  EXPECT_TRUE(fs::is_directory(out));                 // made before ffmpeg ran; it stays
  EXPECT_TRUE(fs::is_empty(out));                     // what ffmpeg began is gone
}

#ifndef _WIN32
// A tool that a signal ends mid-run (a crash, a kill from outside) fails
// the job with that said first and shown in the row, not the encoder's
// banner that its log ends with.
TEST_F(JobCommandsTest, AToolEndedByASignalSaysSo) {
  install("25/1",
          "err [libx264 @ 0x55] 264 - core 164 r3095 baf4c3e - H.264/MPEG-4 AVC codec - Copyleft 2003-2022\\n\n"
          "err [libx264 @ 0x55] unable to keep up\\n\n"
          "signal 9\n");
  const TimeRange ranges[] = {{1, 2}};
  const std::string message = error_of([&] { process_delete_ranges(src, ranges, true, out); });
  EXPECT_TRUE(message.starts_with("ffmpeg 异常退出（信号 9）\n")) << message;
  EXPECT_EQ(failure_status(message, 80), "失败：ffmpeg 异常退出（信号 9）");
  EXPECT_TRUE(fs::is_empty(out));
  // The probe's ffprobe, too, whose error stream then holds nothing.
  tools.install("ffprobe", "signal 9\n");
  EXPECT_EQ(error_of([&] { process_delete_ranges(src, ranges, true, out); }), "ffprobe 异常退出（信号 9）");
}
#endif

// ffmpeg's error lines of a run that ended well (damaged data it met on the
// way) come with the result as notes.
TEST_F(JobCommandsTest, ErrorsOfARunThatEndedWellBecomeNotes) {
  install("25/1", "err [error] [mov,mp4,m4a,3gp,3g2,mj2 @ 0x55] stream 0, offset 0x1642c: partial file\\n\n");
  answer_check(725);
  const TimeRange ranges[] = {{1, 2}};
  EXPECT_EQ(process_delete_ranges(src, ranges, false, out).notes,
            std::vector<std::string>{"FFmpeg 报告错误：[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55] stream 0, offset 0x1642c: partial file"});
}

// A cut subtitle track is an input right after the source (output options
// before it would apply to it), mapped with its name and disposition; the
// output then ends with the picture, as "-shortest" would end it too early.
TEST_F(JobCommandsTest, TheCutSubtitlesComeInRightAfterTheSourceAndTheOutputEndsWithThePicture) {
  tools.install("ffprobe", testing::probe_script("30.000000", "25/1", "h264",
                                                 R"({"codec_type":"video"},{"codec_type":"audio"},)"
                                                 R"({"codec_type":"subtitle","codec_name":"subrip",)"
                                                 R"("tags":{"language":"chi"},"disposition":{"default":1}})") +
                               testing::output_listing_script(687, "_删时间段~vidprune-part-") +
                               testing::output_listing_script(748, "_删单帧~vidprune-part-"));
  // The subtitles read out ("-map 0:s:0") hold no cue.
  tools.install("ffmpeg", "when 0:s:0 touch $LAST\nwhen 0:s:0 exit 0\nargs " + tools.file("ffmpeg.json") +
                              "\ntouch $LAST\n");
  const Strings subtitles = {"-map", "1:s", "-c:s:0", "mov_text", "-map_metadata:s:s:0", "0:s:s:0",
                             "-disposition:s:0", "default"};
  const Strings video = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
  const TimeRange ranges[] = {{10, 12.5}};
  const double instants[] = {2.04, 1.0};
  const std::string vf = "select='not(eq(n\\,25)+eq(n\\,51))',setpts=N/(25.0*TB)";
  const struct {
    const char* name;
    std::function<JobResult()> job;
    Strings between;  // after the inputs, before the subtitles
  } cases[] = {
      {"segment job", [&] { return process_delete_ranges(src, ranges, true, out); },
       concat(concat({"-filter_complex",
                      "[0:a]aresample=min_hard_comp=0.001:first_pts=0,asplit=2[asrc0][asrc1];"
                      "[0:v]trim=start=0.000000:end=10.000000,setpts=PTS-STARTPTS[v0];"
                      "[asrc0]atrim=start=0.000000:end=10.000000,asetpts=PTS-STARTPTS[a0];"
                      "[0:v]trim=start=12.520000:end=30.000000,setpts=PTS-STARTPTS[v1];"
                      "[asrc1]atrim=start=12.520000:end=30.000000,asetpts=PTS-STARTPTS[a1];"
                      "[v0][a0][v1][a1]concat=n=2:v=1:a=1[vout][aout]",
                      "-map", "[vout]"},
                     video),
              concat({"-map", "[aout]", "-c:a", "aac", "-b:a", "192k"}, concat(subtitles, {"-t", "27.480000"})))},
      {"frame job copying the sound", [&] { return process_delete_frames(src, instants, true, out, {}, true); },
       concat(concat({"-map", "0:v:0", "-map", "0:a", "-vf", vf, "-r", "25.000000"}, video),
              concat({"-c:a", "copy", "-t", "29.920000"}, subtitles))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out);
    fs::remove(tools.file("ffmpeg.json"));
    const JobResult r = c.job();
    EXPECT_EQ(r.notes, Strings{});
    Strings args = with_final_output(ffmpeg_args(), r.output_path);
    ASSERT_GT(args.size(), 11u);
    EXPECT_TRUE(args[11].ends_with("cut-subtitles0.srt")) << args[11];
    args[11] = "cut.srt";
    EXPECT_EQ(args, concat(concat(LEADING, {"-y", "-i", src, "-f", "srt", "-i", "cut.srt"}),
                           concat(c.between, {r.output_path})));
    // The folder the subtitles were cut in is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  }
}

// The subtitles are read out of the source before the job's own run: a
// track ffmpeg cannot read is named as not kept and the job goes on; a stop
// while they are read ends the job with nothing written.
TEST_F(JobCommandsTest, ReadingTheSubtitlesOutFailsIntoANoteOrStopsWithTheJob) {
  tools.install("ffprobe", testing::probe_script("30.000000", "25/1", "h264",
                                                 R"({"codec_type":"video"},{"codec_type":"audio"},)"
                                                 R"({"codec_type":"subtitle","codec_name":"subrip"})") +
                               testing::output_listing_script(725, "_删时间段~vidprune-part-") +
                               testing::output_listing_script(749, "_删单帧~vidprune-part-"));
  const TimeRange ranges[] = {{1, 2}};
  const double instants[] = {1};
  using Job = std::function<JobResult(const RunHooks&)>;
  const std::pair<const char*, Job> jobs[] = {
      {"segment job", [&](const RunHooks& h) { return process_delete_ranges(src, ranges, true, out, h); }},
      {"frame job", [&](const RunHooks& h) { return process_delete_frames(src, instants, true, out, h); }},
  };
  for (const auto& [name, job] : jobs) {
    SCOPED_TRACE(name);
    fs::remove(tools.file("ffmpeg.json"));
    tools.install("ffmpeg", "when 0:s:0 exit 1\nargs " + tools.file("ffmpeg.json") + "\ntouch $LAST\n");
    EXPECT_EQ(job({}).notes, Strings{"未保留字幕流（subrip）"});
    const Strings args = ffmpeg_args();
    EXPECT_EQ(std::find(args.begin(), args.end(), "-map_metadata:s:s:0"), args.end());
    EXPECT_EQ(std::find(args.begin(), args.end(), "srt"), args.end());

    fs::remove_all(out);
    fs::remove(tools.file("ffmpeg.json"));
    tools.install("ffmpeg", "when 0:s:0 touch " + tools.file("reading") + "\nwhen 0:s:0 sleep 60000\nargs " +
                                tools.file("ffmpeg.json") + "\ntouch $LAST\n");
    CancelToken stop;
    std::thread stopper([&] {
      if (tools.made("reading")) stop.cancel();
    });
    EXPECT_EQ(error_of([&] { job({{}, &stop}); }), "用户已停止处理。");
    stopper.join();
    fs::remove(tools.file("reading"));
    EXPECT_FALSE(ffmpeg_ran());
    EXPECT_TRUE(fs::is_empty(out));  // the folder the subtitles were read into is gone
  }
}

// A job probes its source once: its facts, then the listing of its
// picture's packets, which is also smart rendering's keyframe index; a
// fallback to the full job (the fake source is no smart one) uses what was
// read.
TEST_F(JobCommandsTest, EachJobProbesItsSourceOnce) {
  const TimeRange ranges[] = {{1, 2}};
  const double instants[] = {1};
  using Job = std::function<JobResult()>;
  const struct {
    const char* name;
    Job job;
  } cases[] = {
      {"segment job", [&] { return process_delete_ranges(src, ranges, true, out); }},
      {"frame job", [&] { return process_delete_frames(src, instants, true, out); }},
      {"smart segment job", [&] { return smart_delete_ranges(src, ranges, true, out); }},
      {"smart frame job", [&] { return smart_delete_frames(src, instants, true, out); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    install();
    tools.install("ffprobe", "args " + tools.file("ffprobe.json") + "\n" + testing::probe_script() +
                                 testing::output_listing_script(725, "_删时间段~vidprune-part-") +
                                 testing::output_listing_script(749, "_删单帧~vidprune-part-"));
    fs::remove(tools.file("ffprobe.json"));
    EXPECT_FALSE(c.job().smart);
    // The two runs side by side, in either order; then the output's check.
    auto runs = tools.recorded_args("ffprobe.json");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NE(runs.back().back(), src);
    runs.pop_back();
    ASSERT_EQ(runs.size(), 2u);
    const auto lists_packets = [](const Strings& run) {
      return std::find(run.begin(), run.end(), "-select_streams") != run.end();
    };
    EXPECT_NE(lists_packets(runs[0]), lists_packets(runs[1]));
  }
}

}  // namespace
}  // namespace vidprune
