/*
 * Checks grab_frame_png in two ways. The first tests run the real ffmpeg on fixture videos and
 * look at picture sizes, pixels and errors. The others put a scripted ffmpeg in its place, which
 * can record its arguments, print a prepared JPEG or fail on purpose, so that the exact command
 * and the handling of each outcome can be checked. A script must be installed before the grab that
 * is meant to run it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "preview/frame_grab.h"
#include "tests/media_tools/test_jpeg.h"
#include "tests/media_tools/error_of.h"
#include "tests/tools/fake_tools.h"

namespace vidprune {
namespace {

const std::string FIXTURES = VIDPRUNE_FIXTURE_DIR;

// ---- the real ffmpeg on generated videos ----

TEST(GrabFrameReal, ScalesDownToTheLimitButNeverUp) {
  struct Case {
    std::string file;
    double t;
    int limit;
    Size want;
  };
  const Case cases[] = {
      {"wide1080.mp4", 10.0, 480, {480, 270}},
      {"wide1080.mp4", 1.0, 640, {640, 360}},
      {"plain.mp4", 2.0, 480, {320, 240}},  // 320 wide: kept
      {"ntsc.mp4", 1.5, 480, {480, 270}},
      {"目录 含空格/视频 片段.mp4", 0.5, 480, {320, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Image im = grab_frame_png(FIXTURES + "/" + c.file, c.t, c.limit);
    EXPECT_EQ(Size(im.width, im.height), c.want);
    EXPECT_EQ(im.rgb.size(), static_cast<std::size_t>(c.want.width) * c.want.height * 3);
  }
  const Image im = grab_frame_png(FIXTURES + "/plain.mp4", 0.0);
  EXPECT_EQ(Size(im.width, im.height), Size(320, 240)) << "the default limit is 640";
}

TEST(GrabFrameReal, ANegativeInstantGrabsTheFirstFrame) {
  const std::string path = FIXTURES + "/plain.mp4";
  EXPECT_EQ(grab_frame_png(path, -3.5, 480).rgb, grab_frame_png(path, 0.0, 480).rgb);
  // Shows that the video's picture changes over time; without this, the equality above would also
  // hold for a grab that ignored the instant.
  EXPECT_NE(grab_frame_png(path, 2.0, 480).rgb, grab_frame_png(path, 0.0, 480).rgb);
}

TEST(GrabFrameReal, FailsWhereFfmpegGivesNoFrame) {
  // Past the end ffmpeg may end well without a frame and say nothing.
  EXPECT_THROW(grab_frame_png(FIXTURES + "/plain.mp4", 60.0, 480), std::runtime_error);
  EXPECT_NE(error_of([] { grab_frame_png(FIXTURES + "/missing.mp4", 0.0, 480); }).find("No such file"),
            std::string::npos);
  // A file without video: ffmpeg's own complaint.
  EXPECT_THROW(grab_frame_png(FIXTURES + "/audioonly.m4a", 0.0, 480), std::runtime_error);
}

// ---- a fake ffmpeg ----

class GrabFrameScripted : public ::testing::Test {
 protected:
  // Writes the JPEG into the tools' folder; the fake ffmpeg prints it.
  void answer_jpeg(int w, int h) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any script can read it.
    std::ofstream(tools.file("frame.jpg"), std::ios::binary) << testing::make_jpeg(w, h);
    tools.install("ffmpeg", "args " + tools.file("args.json") + "\ncat " + tools.file("frame.jpg") + "\n");
  }

  testing::FakeTools tools;
};

TEST_F(GrabFrameScripted, RunsTheTwentyTwoTextCommand) {
  answer_jpeg(64, 36);
  // Instants are written with three decimals, and one before the start becomes zero: -0.4 gives
  // 0.000.
  const std::pair<double, std::string> instants[] = {
      {2.0, "2.000"}, {1.2345, "1.234"}, {1.2355, "1.236"}, {-0.4, "0.000"}, {3600.5, "3600.500"}};
  for (const auto& instant : instants) grab_frame_png("视频 a.mp4", instant.first, 480);
  grab_frame_png("b.mkv", 0.0);
  const auto calls = tools.recorded_args("args.json");
  // Five instants and the call with the default limit make six records, kept in call order, so
  // calls[i] belongs to instants[i].
  ASSERT_EQ(calls.size(), std::size(instants) + 1);
  for (std::size_t i = 0; i < std::size(instants); ++i) {
    // These 21 arguments and the program's name make the 22 texts.
    const std::vector<std::string> want = {
        "-hide_banner", "-loglevel", "error", "-nostdin", "-ss", instants[i].second,
        "-i", "视频 a.mp4", "-an", "-sn", "-frames:v", "1", "-vf", "scale='min(480,iw)':-2",
        "-f", "image2pipe", "-vcodec", "mjpeg", "-q:v", "4", "-"};
    EXPECT_EQ(calls[i], want);
  }
  EXPECT_EQ(calls.back()[13], "scale='min(640,iw)':-2") << "the default limit, after -vf";
}

TEST_F(GrabFrameScripted, AFrameWiderThanTheLimitIsShrunkWithTruncatedSides) {
  // The script ignores the scale filter and prints all 960 columns, so the shrinking seen here is
  // done after decoding.
  answer_jpeg(960, 541);  // ratio 0.5: 480 x 270.5, truncated to 270
  const Image im = grab_frame_png("x.mp4", 0.0, 480);
  EXPECT_EQ(Size(im.width, im.height), Size(480, 270));
  // Only the width is limited: a height of 541 stays although it is above 480.
  answer_jpeg(480, 541);  // at the limit: untouched
  const Image same = grab_frame_png("x.mp4", 0.0, 480);
  EXPECT_EQ(Size(same.width, same.height), Size(480, 541));
}

TEST_F(GrabFrameScripted, FailuresCarryFfmpegsTextOrTheDecodersMessage) {
  // The byte 0xFE cannot occur in UTF-8 and is dropped from the message, while the line break at
  // its end is kept.
  tools.install("ffmpeg", "err x.mp4: Invalid data\\xfe found\\n\nexit 1\n");
  EXPECT_EQ(error_of([] { grab_frame_png("x.mp4", 0.0); }), "x.mp4: Invalid data found\n");
  // A frame on stdout does not make a failed run a success.
  answer_jpeg(32, 32);
  // Replaces the script only; frame.jpg from answer_jpeg is still in the folder, so a whole
  // picture is printed before the run fails.
  tools.install("ffmpeg", "cat " + tools.file("frame.jpg") + "\nerr broken\nexit 1\n");
  EXPECT_EQ(error_of([] { grab_frame_png("x.mp4", 0.0); }), "broken");
  tools.install("ffmpeg", "err only a warning\n");  // ends well, writes nothing
  EXPECT_EQ(error_of([] { grab_frame_png("x.mp4", 0.0); }), "only a warning");
  tools.install("ffmpeg", "out this is not a JPEG\n");
  // Here the run succeeds and the decoder fails. Its wording is left open; the message just must
  // not be empty.
  EXPECT_NE(error_of([] { grab_frame_png("x.mp4", 0.0); }), "");
}

}  // namespace
}  // namespace vidprune
