// ffmpeg 5.1's log lines as the one log reader reads them: showinfo's (the
// preview's stretch decoder and detection both read them), the input's
// duration. The progress line's time has its table beside the runner.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "media_tools/ffmpeg/log_lines.h"

namespace vidprune {
namespace {

// A time base with a zero numerator or denominator (0/1, 0/0) and a frame without a numeric pts
// are both expected as Other, so a caller never gets a time base or pts it can't compute with.
TEST(ShowinfoLine, TimeBaseFramesAndColourRange) {
  const std::string at = "[Parsed_showinfo_1 @ 0x5600] ";
  const struct {
    std::string line;
    ShowinfoLine::Kind kind;
    // Rows that leave these out expect zeros, as does the frame line without an "s:" field, whose
    // width and height must read 0.
    std::int64_t a = 0, b = 0;  // the time base, or the pts and the width
    int height = 0;
    bool full_range = false;
  } cases[] = {
      {at + "config in time_base: 1/12800, frame_rate: 25/1\n", ShowinfoLine::TimeBase, 1, 12800},
      {at + "config out time_base: 0/0, frame_rate: 0/0\n", ShowinfoLine::Other},
      {at + "config in time_base: 0/1, frame_rate: 0/0\n", ShowinfoLine::Other},
      {at + "n:  12 pts:  13824 pts_time:1.08 pos: 16003 fmt:rgb24 sar:1/1 s:160x90 i:P\n", ShowinfoLine::Frame,
       13824, 160, 90},
      {at + "n:2 pts:-1001 pts_time:-0.0782 pos:-1 fmt:yuvj420p sar:1/1 s:100x75 i:P", ShowinfoLine::Frame, -1001,
       100, 75},
      {at + "n:   1 pts:    512 pts_time:0.04 fmt:yuv420p", ShowinfoLine::Frame, 512, 0, 0},  // no size given
      {at + "n: 3 pts: N/A pts_time:N/A s:100x75", ShowinfoLine::Other},
      {at + "color_range:pc color_space:gbr\n", ShowinfoLine::ColourRange, 0, 0, 0, true},
      {at + "color_range:tv color_space:bt709", ShowinfoLine::ColourRange},
      {at + "color_range:unknown color_space:unknown", ShowinfoLine::ColourRange},
      {at + "  side data - User Data Unregistered:", ShowinfoLine::Other},
      {"Input #0, mov,mp4, from 'n: pts: 5.mp4':\n", ShowinfoLine::Other},
      {"frame=  10 fps=0.0 q=-0.0 size=N/A time=00:00:00.40 bitrate=N/A", ShowinfoLine::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ShowinfoLine read = read_showinfo_line(c.line);
    // Independent of the kind: a side data line has the prefix yet reads as Other, while the
    // "Input #0" line lacks it although its file name imitates frame fields.
    EXPECT_EQ(is_showinfo_line(c.line), c.line.starts_with("[Parsed_showinfo"));
    ASSERT_EQ(read.kind, c.kind);
    if (c.kind == ShowinfoLine::TimeBase) {
      // Folds both parts into one number, so 1/12800 compares as 1012800; this stays unambiguous
      // while denominators are below 1000000.
      EXPECT_EQ(read.tb_num * 1000000 + read.tb_den, c.a * 1000000 + c.b);
    }
    if (c.kind == ShowinfoLine::Frame) {
      EXPECT_EQ(read.pts, c.a);
      EXPECT_EQ(read.width, c.b);
      EXPECT_EQ(read.height, c.height);
    }
    // Checked for every kind: only "pc" sets it, "tv" and "unknown" leave it false, and so does a
    // frame line in yuvj420p.
    EXPECT_EQ(read.full_range, c.full_range);
  }
}

TEST(DurationLine, TheInputsDurationInSeconds) {
  // 01:02:03.45 is 3600 + 120 + 3.45 = 3723.45; a nonzero start, as in the second row, is not
  // added.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"  Duration: 01:02:03.45, start: 0.000000, bitrate: 249 kb/s", 3723.45},
      {"  Duration: 00:00:05.00, start: 1.400000, bitrate: 449 kb/s", 5.0},
      {"  Duration: N/A, start: -0.007000, bitrate: N/A", std::nullopt},
      {"size=     512kB time=00:01:05.50 bitrate=  64.0kbits/s speed=30x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [line, seconds] : cases) {
    SCOPED_TRACE(line);
    const std::optional<double> d = read_duration_line(line);
    // Ends the test on a mismatch, so below, a value in one optional means a value in both.
    ASSERT_EQ(d.has_value(), seconds.has_value());
    if (d) {
      EXPECT_DOUBLE_EQ(*d, *seconds);
    }
  }
}

}  // namespace
}  // namespace vidprune
