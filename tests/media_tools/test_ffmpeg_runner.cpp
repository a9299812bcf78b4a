// The progress-reporting ffmpeg run against the fake tool, and the two pure
// helpers on real log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "media_tools/ffmpeg/ffmpeg_runner.h"
#include "media_tools/process/platform.h"
#include "tests/tools/fake_tools.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// The hang guard of a test that waits for a run's end: never reached when
// the code under test works.
constexpr auto HANG_GUARD = 60s;
const std::string STOPPED = "\n用户已停止处理。";

class FfmpegRunnerTest : public ::testing::Test {
 protected:
  testing::FakeTools tools;
  std::vector<double> calls;  // every progress call, the final one included
  RunHooks hooks() {
    return {.on_progress = [this](double f) { calls.push_back(f); }};
  }
  // Hooks that stop the token at the first progress call.
  RunHooks stopping_at_first_progress(CancelToken& stop) {
    RunHooks h = hooks();
    h.on_progress = [this, &stop](double f) {
      calls.push_back(f);
      stop.cancel();
    };
    h.cancel_event = &stop;
    return h;
  }
};

struct CommandCase {
  Strings cmd;
  Strings args;  // what ffmpeg receives
};

TEST_F(FfmpegRunnerTest, AddsTheLeadingOptionsTheCommandLacks) {
  tools.install("ffmpeg", "args " + tools.file("args.json") + "\n");
  const CommandCase cases[] = {
      {{"ffmpeg", "-y", "-i", "in.mp4", "out.mp4"},
       {"-loglevel", "level+info", "-hide_banner", "-nostdin", "-y", "-i", "in.mp4", "out.mp4"}},
      {{"ffmpeg", "-loglevel", "error", "-y"}, {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"}},
      {{"ffmpeg", "-y", "-nostdin"}, {"-loglevel", "level+info", "-hide_banner", "-y", "-nostdin"}},
      {{"ffmpeg", "-hide_banner", "-i", "x"}, {"-loglevel", "level+info", "-nostdin", "-hide_banner", "-i", "x"}},
      {{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "info"}, {"-nostdin", "-hide_banner", "-loglevel", "info"}},
  };
  std::vector<Strings> expected;
  for (const CommandCase& c : cases) {
    const Strings before = c.cmd;
    EXPECT_EQ(run_ffmpeg_with_progress(c.cmd, 10).exit_code, 0);
    EXPECT_EQ(c.cmd, before);
    expected.push_back(c.args);
  }
  EXPECT_EQ(tools.recorded_args("args.json"), expected);
}

struct EndCase {
  const char* script;
  int exit_code;
  double final_call;
};

TEST_F(FfmpegRunnerTest, CollectsTheLogAndEndsWithOneFinalCall) {
  const EndCase cases[] = {{"exit 0\n", 0, 1.0}, {"exit 3\n", 3, 0.0}};
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.exit_code);
    calls.clear();
    tools.install("ffmpeg", std::string("out ignored\\n\nerr a\\r\nerr b\\r\\n\nerr \\xffc\\n\nerr last\n") + c.script);
    const FfmpegRunResult r = run_ffmpeg_with_progress({"ffmpeg"}, 10, hooks());
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.log, "a\nb\nc\nlast");  // stdout goes to the null device
    EXPECT_EQ(calls, std::vector<double>{c.final_call});
  }
}

// What the runner reports does not depend on how fast the machine reads:
// the first status line is always reported, a later one only when the
// interval has passed (which a loaded machine may stretch), and the final
// call always comes.
TEST_F(FfmpegRunnerTest, ReportsTimesAsClampedFractionsAtMostEveryEightyMilliseconds) {
  // 50 s of a 10 s video is 1.0.
  tools.install("ffmpeg",
                "err frame=1 time=00:00:01.00 bitrate=N/A\\r\nsleep 250\n"
                "err frame=2 time=00:00:05.00 bitrate=N/A\\r\nsleep 250\n"
                "err frame=3 time=00:00:50.00 bitrate=N/A\\r\n");
  run_ffmpeg_with_progress({"ffmpeg"}, 10, hooks());
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front(), 0.1);
  EXPECT_EQ(calls.back(), 1.0);  // the final call
  const std::vector<double> between(calls.begin() + 1, calls.end() - 1);
  EXPECT_TRUE(std::includes(std::vector{0.5, 1.0}.begin(), std::vector{0.5, 1.0}.end(), between.begin(),
                            between.end()))
      << ::testing::PrintToString(calls);

  // 500 status lines at once: the first is reported at once, most of the
  // rest fall inside the interval.
  calls.clear();
  tools.install("ffmpeg", "repeat err 500 frame=1 time=00:00:02.00\\r\n");
  const FfmpegRunResult r = run_ffmpeg_with_progress({"ffmpeg"}, 10, hooks());
  ASSERT_GE(calls.size(), 2u);
  EXPECT_LT(calls.size(), 100u);
  EXPECT_EQ(calls.front(), 0.2);
  EXPECT_EQ(calls.back(), 1.0);
  EXPECT_EQ(r.log.size(), 500 * std::string("frame=1 time=00:00:02.00\n").size());
}

TEST_F(FfmpegRunnerTest, WithoutAPositiveDurationOnlyTheFinalCallComes) {
  tools.install("ffmpeg", "err time=00:00:01.00\\r\nsleep 100\nerr time=00:00:02.00\\r\n");
  for (double total : {0.0, -5.0}) {
    calls.clear();
    EXPECT_EQ(run_ffmpeg_with_progress({"ffmpeg"}, total, hooks()).exit_code, 0);
    EXPECT_EQ(calls, std::vector<double>{1.0});
  }
  const FfmpegRunResult r = run_ffmpeg_with_progress({"ffmpeg"}, 10);  // no hooks at all
  EXPECT_EQ(r.log, "time=00:00:01.00\ntime=00:00:02.00\n");
}

TEST_F(FfmpegRunnerTest, AFailingCallbackDoesNotStopTheRun) {
  tools.install("ffmpeg", "err time=00:00:01.00\\r\nsleep 100\nerr time=00:00:02.00\\r\nerr end\\n\n");
  int called = 0;
  RunHooks h{.on_progress = [&](double) {
    ++called;
    throw std::runtime_error("callback failed");
  }};
  const FfmpegRunResult r = run_ffmpeg_with_progress({"ffmpeg"}, 10, h);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.log, "time=00:00:01.00\ntime=00:00:02.00\nend\n");
  EXPECT_GE(called, 2);  // the first status line and the final call, after a throw
}

TEST_F(FfmpegRunnerTest, AStopAlreadyRaisedEndsTheRunAtItsStart) {
  tools.install("ffmpeg", "sleep 60000\n");
  CancelToken stop;
  stop.cancel();
  RunHooks h = hooks();
  h.cancel_event = &stop;
  auto run = std::async(std::launch::async, [&] { return run_ffmpeg_with_progress({"ffmpeg"}, 10, h); });
  ASSERT_EQ(run.wait_for(HANG_GUARD), std::future_status::ready);
  const FfmpegRunResult r = run.get();
  EXPECT_EQ(r.exit_code, STOPPED_EXIT);
  EXPECT_EQ(r.log, STOPPED);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(stop.subscribed(), 0u);
}

#ifndef _WIN32
TEST_F(FfmpegRunnerTest, AfterAStopTheRestOfTheLogIsStillRead) {
  // Like ffmpeg, this tool finishes its output after the termination signal.
  tools.install("ffmpeg",
                "ignore-term\nerr time=00:00:01.00\\r\nsleep 100\n"
                "err time=00:00:09.00\\r\nerr tail\\n\nexit 0\n");
  CancelToken stop;
  const RunHooks h = stopping_at_first_progress(stop);
  const FfmpegRunResult r = run_ffmpeg_with_progress({"ffmpeg"}, 10, h);
  EXPECT_EQ(r.exit_code, STOPPED_EXIT);
  EXPECT_EQ(r.log, "time=00:00:01.00\ntime=00:00:09.00\ntail\n" + STOPPED);
  // No final call; the second status line is reported unless a loaded
  // machine read it within the interval.
  EXPECT_TRUE(calls == std::vector<double>{0.1} || calls == (std::vector<double>{0.1, 0.9}))
      << ::testing::PrintToString(calls);
  EXPECT_EQ(stop.subscribed(), 0u);
}

#endif

// The desktop's stop button and the command line's interrupt: a stop from
// another thread while the run waits for ffmpeg's next line. One that ends
// when asked and one that ignores the request and writes nothing more (as
// ffmpeg hung in its own exit path) both end the run as a stop.
TEST_F(FfmpegRunnerTest, AStopFromAnotherThreadEndsTheRun) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"ends when asked", "err time=00:00:01.00\\r\nsleep 60000\nerr never\\n\n"},
      {"ignores the request and goes silent", "ignore-term\nerr time=00:00:01.00\\r\nsleep 60000\nerr never\\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (WIN && std::string(c.script).starts_with("ignore-term")) continue;  // Windows has no request to ignore
    tools.install("ffmpeg", c.script);
    calls.clear();
    CancelToken stop;
    std::promise<void> started;
    RunHooks h = hooks();
    h.on_progress = [&](double f) {
      if (calls.empty()) started.set_value();
      calls.push_back(f);
    };
    h.cancel_event = &stop;
    std::thread stopper([&] {
      started.get_future().wait();
      stop.cancel();
    });
    auto run = std::async(std::launch::async, [&] { return run_ffmpeg_with_progress({"ffmpeg"}, 10, h); });
    ASSERT_EQ(run.wait_for(HANG_GUARD), std::future_status::ready);
    stopper.join();
    const FfmpegRunResult r = run.get();
    EXPECT_EQ(r.exit_code, STOPPED_EXIT);
    EXPECT_EQ(r.log, "time=00:00:01.00\n" + STOPPED);
    EXPECT_EQ(calls, std::vector<double>{0.1});  // no final call
    EXPECT_EQ(stop.subscribed(), 0u);
  }
}

TEST_F(FfmpegRunnerTest, AMissingFfmpegFailsBeforeAnyProgress) {
  tools.only_on_path();  // it holds no ffmpeg
  EXPECT_THROW(run_ffmpeg_with_progress({"ffmpeg", "-i", "x"}, 10, hooks()), SpawnError);
  EXPECT_TRUE(calls.empty());
}

// The real ffmpeg keeps the contract the runner relies on: "time=" status
// lines on stderr while it works, exit status 0 on success.
TEST(FfmpegRunnerWithRealFfmpeg, ReportsProgressAndSucceeds) {
  std::vector<double> calls;
  const FfmpegRunResult r = run_ffmpeg_with_progress(
      {"ffmpeg", "-y", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=2", "-f", "null", "-"}, 2.0,
      {.on_progress = [&](double f) { calls.push_back(f); }});
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_NE(r.log.find("time="), std::string::npos);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), 1.0);
  for (double f : calls) EXPECT_TRUE(f >= 0.0 && f <= 1.0) << f;
}

TEST(FfmpegRunnerWithRealFfmpeg, AFailedRunIsSummarized) {
  const FfmpegRunResult r =
      run_ffmpeg_with_progress({"ffmpeg", "-y", "-i", "/no/such/input.mp4", "-f", "null", "-"}, 2.0);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(summarize_ffmpeg_error(r.log).find("No such file"), std::string::npos) << r.log;
}

TEST(ParseTimeFromLine, RealStatusLines) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"frame=  120 fps= 60 q=28.0 size=     256kB time=00:00:04.80 bitrate= 436.9kbits/s speed=2.4x", 4.8},
      {"size=     512kB time=00:01:05.50 bitrate=  64.0kbits/s speed=30x", 65.5},
      {"frame=90000 fps=500 q=-1.0 Lsize=  5120kB time=01:00:00 bitrate=11.6kbits/s", 3600.0},
      {"time=100:00:00.5", 360000.5},
      {"frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A", std::nullopt},
      {"size=       0kB time=-00:00:00.03 bitrate=N/A speed=N/A", std::nullopt},
      {"size=       0kB time=-00:00:01.50 bitrate=N/A", std::nullopt},
      {"time=00:00:01.25 then time=00:00:09.00", 1.25},  // the first match counts
      {"time=1:2:3", 3723.0},
      {"time=00:00:", std::nullopt},
      {"  Duration: 00:00:05.00, start: 0.000000, bitrate: 449 kb/s", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [line, seconds] : cases) {
    SCOPED_TRACE(line);
    const std::optional<double> t = _parse_time_from_line(line);
    ASSERT_EQ(t.has_value(), seconds.has_value());
    if (t) {
      EXPECT_DOUBLE_EQ(*t, *seconds);
    }
  }
}

std::string lines_from(int first, int last, const std::string& text) {
  std::string log;
  for (int i = first; i <= last; ++i) log += text + std::to_string(i) + "\n";
  return log;
}

TEST(SummarizeFfmpegError, PicksTellingLines) {
  const std::string none = "FFmpeg 失败（无错误输出）。";
  const std::string banner =
      "  configuration: --enable-gpl --enable-libx264\n"
      "  libavutil      58.  2.100 / 58.  2.100\n"
      "  built with gcc 12 (Debian 12.2.0-14)\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", none},
      {"\n \r\n\t\n", none},
      {banner + "\n\n", none},
      {lines_from(1, 20, "Error while decoding frame "), "Error while decoding frame 13\nError while decoding frame 14\n"
                                                        "Error while decoding frame 15\nError while decoding frame 16\n"
                                                        "Error while decoding frame 17\nError while decoding frame 18\n"
                                                        "Error while decoding frame 19\nError while decoding frame 20"},
      {"noise\n[AVFilterGraph] No such FILTER: 'bogus'\nmore noise\nCONVERSION FAILED!\n",
       "[AVFilterGraph] No such FILTER: 'bogus'\nCONVERSION FAILED!"},
      {banner + "Input #0, mov,mp4, from 'in.mp4':\n  Duration: 00:00:05.00, start: 0.000000\n  Stream #0:0: Video\n",
       "Duration: 00:00:05.00, start: 0.000000"},
      {lines_from(1, 12, "  plain line "), "plain line 3\nplain line 4\nplain line 5\nplain line 6\nplain line 7\n"
                                           "plain line 8\nplain line 9\nplain line 10\nplain line 11\nplain line 12"},
      {"a\xff\xfe" "b: Invalid data found\r\u3000trimmed\u2028next\x0b" "vt\n", "ab: Invalid data found"},
      {"\u3000全角空白\u3000\n", "全角空白"},
  };
  for (const auto& [log, summary] : cases) {
    SCOPED_TRACE(log);
    EXPECT_EQ(summarize_ffmpeg_error(log), summary);
  }
}

// Logs of failed runs as ffmpeg 5.1 writes them under "-loglevel level+info":
// its own error lines reach the summary, whatever words they use and however
// many telling info lines follow them.
TEST(SummarizeFfmpegError, KeepsFfmpegsOwnErrorLines) {
  const std::string input =
      "[info] Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'x.mp4':\n"
      "[info]   Duration: 00:00:04.00, start: 0.000000, bitrate: 275 kb/s\n"
      "[info]   Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 320x240, "
      "272 kb/s, 25 fps, 25 tbr, 12800 tbn (default)\n"
      "[info] Stream mapping:\n"
      "[info]   Stream #0:0 -> #0:0 (h264 (native) -> h264 (libx264))\n";
  const std::string duration = "Duration: 00:00:04.00, start: 0.000000, bitrate: 275 kb/s";
  const std::pair<std::string, std::string> cases[] = {
      {input + "[error] /out/clip_删单帧.mp4: Permission denied\n",
       duration + "\n/out/clip_删单帧.mp4: Permission denied"},
      {input + "[error] /out/" + std::string(300, 'a') + ".mp4: File name too long\n",
       duration + "\n/out/" + std::string(300, 'a') + ".mp4: File name too long"},
      {input +
           "[libx264 @ 0x55f54e00e5c0] [info] using cpu capabilities: MMX2 SSE2Fast SSSE3 SSE4.2 AVX FMA3 BMI2 AVX2\n"
           "[libx264 @ 0x55f54e00e5c0] [error] width not divisible by 2 (321x241)\n"
           "[error] Error initializing output stream 0:0 -- Error while opening encoder for output stream #0:0 - "
           "maybe incorrect parameters such as bit_rate, rate, width or height\n"
           "[info] Conversion failed!\n",
       duration +
           "\n[libx264 @ 0x55f54e00e5c0] width not divisible by 2 (321x241)\n"
           "Error initializing output stream 0:0 -- Error while opening encoder for output stream #0:0 - maybe "
           "incorrect parameters such as bit_rate, rate, width or height\nConversion failed!"},
      {input +
           "[webm @ 0x556151c93200] [error] Only VP8 or VP9 or AV1 video and Vorbis or Opus audio and WebVTT "
           "subtitles are supported for WebM.\n"
           "[error] Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument\n"
           "[error] Error initializing output stream 0:0 -- \n"
           "[info] Conversion failed!\n",
       duration +
           "\n[webm @ 0x556151c93200] Only VP8 or VP9 or AV1 video and Vorbis or Opus audio and WebVTT subtitles "
           "are supported for WebM.\nCould not write header for output file #0 (incorrect codec parameters ?): "
           "Invalid argument\nError initializing output stream 0:0 --\nConversion failed!"},
      // An error line followed by more telling info lines than the summary holds.
      {"[fatal] Unrecognized option 'bogus'.\n" + lines_from(1, 9, "[info] codec line "),
       "Unrecognized option 'bogus'.\ncodec line 3\ncodec line 4\ncodec line 5\ncodec line 6\ncodec line 7\n"
       "codec line 8\ncodec line 9"},
      // More error lines than it holds: the last eight.
      {lines_from(1, 10, "[h264 @ 0x1] [error] bad block ") + "[info] Duration: 00:00:01.00\n",
       "[h264 @ 0x1] bad block 3\n[h264 @ 0x1] bad block 4\n[h264 @ 0x1] bad block 5\n[h264 @ 0x1] bad block 6\n"
       "[h264 @ 0x1] bad block 7\n[h264 @ 0x1] bad block 8\n[h264 @ 0x1] bad block 9\n[h264 @ 0x1] bad block 10"},
      // Without a telling line the last lines are shown, tags left out.
      {"[info] one\n[warning] two\n[info] [x] three\n", "one\ntwo\n[x] three"},
  };
  for (const auto& [log, summary] : cases) {
    SCOPED_TRACE(log);
    EXPECT_EQ(summarize_ffmpeg_error(log), summary);
  }
}

// The real ffmpeg refusing an output: its muxer's own reason reaches the
// summary.
TEST(FfmpegRunnerWithRealFfmpeg, AMuxersRefusalReachesTheSummary) {
  const testing::ScratchDir scratch("refused");
  const std::string out = scratch.file("out.webm");
  const FfmpegRunResult r = run_ffmpeg_with_progress(
      {"ffmpeg", "-y", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=1", "-c:v", "mpeg4", out}, 1.0);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(summarize_ffmpeg_error(r.log).find("supported for WebM"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("[error]"), std::string::npos);
}

}  // namespace
}  // namespace vidprune
