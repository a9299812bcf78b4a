// The two deletion jobs against a fake ffprobe with scripted facts and a fake
// ffmpeg that records its arguments: the exact command lines, counts and
// failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit_engine/frame_job.h"
#include "edit_engine/output_paths.h"
#include "edit_engine/segment_job.h"
#include "media_tools/platform.h"
#include "tests/edit_engine/fake_probe.h"
#include "tests/tools/fake_tools.h"

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const Strings LEADING = {"ffmpeg", "-loglevel", "level+info", "-hide_banner", "-nostdin"};

class JobCommandsTest : public ::testing::Test {
 protected:
  testing::FakeTools tools;
  std::string src = tools.file("clip.mp4");
  std::string out = tools.file("out");

  void install(const std::string& rate = "25/1", const std::string& ffmpeg_script = "") {
    tools.install("ffprobe", testing::probe_script("30.000000", rate));
    // Like ffmpeg, it makes its output file before anything can fail.
    tools.install("ffmpeg", "args " + tools.file("ffmpeg.json") + "\ntouch $LAST\n" + ffmpeg_script);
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
  EXPECT_FALSE(args.empty());
  if (args.empty()) return args;
  const fs::path temp = native_path(args.back());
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
  try {
    job();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

Strings concat(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(JobCommandsTest, SegmentJobWritesTheWorkedExampleCommands) {
  install();
  const std::string with_audio =
      "[0:v]trim=start=0.000000:end=10.000000,setpts=PTS-STARTPTS[v0];"
      "[0:a]atrim=start=0.000000:end=10.000000,asetpts=PTS-STARTPTS[a0];"
      "[0:v]trim=start=12.500000:end=30.000000,setpts=PTS-STARTPTS[v1];"
      "[0:a]atrim=start=12.500000:end=30.000000,asetpts=PTS-STARTPTS[a1];"
      "[v0][a0][v1][a1]concat=n=2:v=1:a=1[vout][aout]";
  const std::string video_only =
      "[0:v]trim=start=0.000000:end=10.000000,setpts=PTS-STARTPTS[v0];"
      "[0:v]trim=start=12.500000:end=30.000000,setpts=PTS-STARTPTS[v1];"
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
  } cases[] = {
      {"from zero", {{0, 5}},
       "[0:v]trim=start=5.000000:end=30.000000,setpts=PTS-STARTPTS[v0];[v0]concat=n=1:v=1:a=0[vout]", 1},
      {"to the end and past it", {{20, 45}},
       "[0:v]trim=start=0.000000:end=20.000000,setpts=PTS-STARTPTS[v0];[v0]concat=n=1:v=1:a=0[vout]", 1},
      {"overlapping, touching, reversed and outside", {{4, 2}, {3, 5}, {5, 6}, {40, 50}, {-3, -1}},
       "[0:v]trim=start=0.000000:end=2.000000,setpts=PTS-STARTPTS[v0];"
       "[0:v]trim=start=6.000000:end=30.000000,setpts=PTS-STARTPTS[v1];[v0][v1]concat=n=2:v=1:a=0[vout]", 1},
      {"two apart", {{20, 25}, {1, 2}},
       "[0:v]trim=start=0.000000:end=1.000000,setpts=PTS-STARTPTS[v0];"
       "[0:v]trim=start=2.000000:end=20.000000,setpts=PTS-STARTPTS[v1];"
       "[0:v]trim=start=25.000000:end=30.000000,setpts=PTS-STARTPTS[v2];[v0][v1][v2]concat=n=3:v=1:a=0[vout]", 2},
      {"a keep segment shorter than the printed precision", {{0.0000001, 10}},
       "[0:v]trim=start=0.000000:end=0.000000,setpts=PTS-STARTPTS[v0];"
       "[0:v]trim=start=10.000000:end=30.000000,setpts=PTS-STARTPTS[v1];[v0][v1]concat=n=2:v=1:a=0[vout]", 1},
      {"six decimals correctly rounded", {{12.3456785, 13}, {20, 2.0000005}},
       "[0:v]trim=start=0.000000:end=2.000001,setpts=PTS-STARTPTS[v0];"
       "[0:v]trim=start=20.000000:end=30.000000,setpts=PTS-STARTPTS[v1];[v0][v1]concat=n=2:v=1:a=0[vout]", 1},
      {"half-way boundary below", {{12.3456785, 13}},
       "[0:v]trim=start=0.000000:end=12.345678,setpts=PTS-STARTPTS[v0];"
       "[0:v]trim=start=13.000000:end=30.000000,setpts=PTS-STARTPTS[v1];[v0][v1]concat=n=2:v=1:a=0[vout]", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tools.file("ffmpeg.json"));
    const JobResult r = process_delete_ranges(src, c.ranges, false, out);
    EXPECT_EQ(ffmpeg_args().at(9), c.graph);
    EXPECT_EQ(r.count, c.count);
  }
}

TEST_F(JobCommandsTest, FrameJobWritesTheWorkedExampleCommands) {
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
    fs::remove(tools.file("ffmpeg.json"));
    const double instants[] = {2.04, 1.0};
    const JobResult r = process_delete_frames(src, instants, c.keep_audio, out);
    EXPECT_EQ(with_final_output(ffmpeg_args(), dst), c.args);
    EXPECT_EQ(ffmpeg_args().size(), c.keep_audio ? 20u : 18u);
    EXPECT_EQ(r.output_path, dst);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.fps, c.fps);
  }
}

TEST_F(JobCommandsTest, FrameJobDropsEachFrameOnceAndIgnoresInstantsOutsideTheVideo) {
  install();
  const struct {
    const char* name;
    std::vector<double> instants;
    std::string select;
    int count;
  } cases[] = {
      {"0.1 s and 0.06 s fall on one frame", {0.1, 0.06, 0.1}, "select='not(eq(n\\,2))'", 1},
      {"zero is the first frame, negatives are ignored", {0, -0.5, -1e-9}, "select='not(eq(n\\,0))'", 1},
      {"within 1e-6 s of the end or past it", {29.9999995, 30, 31}, "select='1'", 0},
      {"the last half frame maps one past the last frame and still counts", {29.999998, 29.99},
       "select='not(eq(n\\,750))'", 1},
      {"nothing given", {}, "select='1'", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tools.file("ffmpeg.json"));
    const JobResult r = process_delete_frames(src, c.instants, false, out);
    EXPECT_EQ(ffmpeg_args().at(9), c.select + ",setpts=N/(25.0*TB)");
    EXPECT_EQ(r.count, c.count);
  }
}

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
  tools.install("ffprobe", "err clip.mp4: No such file or directory\\n\nexit 1\n");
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

}  // namespace
}  // namespace vidprune
