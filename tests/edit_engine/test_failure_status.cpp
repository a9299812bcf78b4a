// A failed row's status: "失败：" and the line that says why, picked from
// the failure messages that real ffmpeg runs and our own jobs give.
#include <gtest/gtest.h>

#include <string>

#include "edit_engine/failure_status.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// The message is a whole multi-line log summary and the reason the one line expected from it,
// without a leading tag such as "[AVFilterGraph @ 0x...]". The line naming the cause wins over
// general ones after it, such as "Conversion failed!", and if no line names a cause the first one
// is used.
struct Case {
  // Shown only as a trace when a check fails, so free text with spaces and commas is fine.
  const char* name;
  std::string message;
  std::string reason;
};

// Messages as the jobs make them from ffmpeg 5.1's logs: the summary of the
// log, input facts first.
const Case CASES[] = {
    {"missing input", "/tmp/nope.mp4: No such file or directory", "/tmp/nope.mp4: No such file or directory"},
    {"unknown filter, after the input's facts",
     "Duration: 00:00:01.00, start: 0.000000, bitrate: 27 kb/s\n"
     "[AVFilterGraph @ 0x5645a11cf3c0] No such filter: 'bogus'\n"
     "Error initializing complex filters.\n"
     "Invalid argument",
     "No such filter: 'bogus'"},
    {"a stream the source lacks",
     "  Duration: 00:00:10.00, start: 0.000000, bitrate: 110 kb/s\n"
     "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p, 320x240, 25 fps\n"
     "      encoder         : Lavc59.37.100 libx264\n"
     "Stream map '0:a' matches no streams.\n"
     "To ignore this, add a trailing '?' to the map.",
     "Stream map '0:a' matches no streams."},
    {"unknown encoder", "Duration: 00:00:01.00, start: 0.000000\nUnknown encoder 'libnothing'",
     "Unknown encoder 'libnothing'"},
    {"output folder not writable",
     "Duration: 00:00:01.00\n/root/out/a_删时间段.mp4: Permission denied\nError opening output files: Permission denied",
     "/root/out/a_删时间段.mp4: Permission denied"},
    {"disk full at the end",
     "Duration: 00:00:01.00\n[mp4 @ 0x55] Past duration 0.999992 too large\n"
     "av_interleaved_write_frame(): No space left on device\nConversion failed!",
     "av_interleaved_write_frame(): No space left on device"},
    {"an error line without a cause word", "Duration: 00:00:01.00\nError while filtering: Out of memory\nConversion failed!",
     "Error while filtering: Out of memory"},
    {"our own Chinese message", "FFmpeg 失败（无错误输出）。", "FFmpeg 失败（无错误输出）。"},
    {"only input facts: the first line stays", "Duration: 00:00:01.00, start: 0.000000",
     "Duration: 00:00:01.00, start: 0.000000"},
};

TEST(FailureStatus, NamesTheLineThatSaysWhy) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_reason(c.message), c.reason);
    // The limit of 180 is longer than every status in the table, so nothing is cut here and the
    // prefix can be compared together with the full reason.
    EXPECT_EQ(failure_status(c.message, 180), "失败：" + c.reason);
  }
}

// The limit covers the prefix as well: 3 code points of prefix, 5 of "无法写入：" and 300 x make 308,
// so 172 of the x remain.
TEST(FailureStatus, IsCutToTheColumnsLengthInCodePoints) {
  const std::string status = failure_status("无法写入：" + std::string(300, 'x'), 180);
  // Counted after decoding, because each of the 8 Chinese characters and marks takes 3 bytes in
  // UTF-8: the 180 code points are 196 bytes, and size() on the string itself would give that.
  EXPECT_EQ(utf8_to_u32(status).size(), 180u);
  EXPECT_TRUE(status.starts_with("失败：无法写入："));
}

}  // namespace
}  // namespace vidprune
