// Paths as the FFmpeg programs are given them: only those the tools would
// read as an option or a protocol change.
#include "media_tools/ffmpeg/tool_path.h"

#include <gtest/gtest.h>

#include <string>

#include "media_tools/process/platform.h"

namespace vidprune {
namespace {

TEST(ToolFileArg, GuardsOptionAndProtocolLookalikesOnly) {
  const std::string here = std::string(".") + PATH_SEPARATORS[0];
  const struct {
    std::string path, expected;
  } common[] = {
      {"clip.mp4", "clip.mp4"},
      {"目录 含空格/视频 片段.mp4", "目录 含空格/视频 片段.mp4"},
      {"dir/file:x.mp4", "dir/file:x.mp4"},   // the protocol test reads the start only
      {"my clip:1.mp4", "my clip:1.mp4"},     // a blank is no protocol character
      {"x-1.mp4", "x-1.mp4"},
      {"/tmp/-x.mp4", "/tmp/-x.mp4"},
      {"/tmp/file:x.mp4", "/tmp/file:x.mp4"},
      {"", ""},
      {"-x.mp4", here + "-x.mp4"},
      {"-", here + "-"},
      {"-o/clip_删时间段.mp4", here + "-o/clip_删时间段.mp4"},
      {"file:x.mp4", here + "file:x.mp4"},
      {"concat:a|b.mp4", here + "concat:a|b.mp4"},
      {"rec12:30.mp4", here + "rec12:30.mp4"},
      {"a+b.c-d:e.mp4", here + "a+b.c-d:e.mp4"},  // every protocol character
      {":x.mp4", here + ":x.mp4"},
      {"subfile,,start,0,end,0,,:x.mp4", here + "subfile,,start,0,end,0,,:x.mp4"},
  };
  for (const auto& c : common) EXPECT_EQ(tool_file_arg(c.path), c.expected) << c.path;

  // Drive letters, UNC and device paths are absolute on Windows; elsewhere a
  // one-letter protocol is still a protocol.
  const struct {
    std::string path, on_windows, elsewhere;
  } drives[] = {
      {"C:\\x.mp4", "C:\\x.mp4", here + "C:\\x.mp4"},
      {"C:x.mp4", "C:x.mp4", here + "C:x.mp4"},
      {"c:/clips/-x.mp4", "c:/clips/-x.mp4", here + "c:/clips/-x.mp4"},
      {"\\\\?\\C:\\x.mp4", "\\\\?\\C:\\x.mp4", "\\\\?\\C:\\x.mp4"},
      {"\\\\server\\share\\-x.mp4", "\\\\server\\share\\-x.mp4", "\\\\server\\share\\-x.mp4"},
      {"\\-x.mp4", "\\-x.mp4", "\\-x.mp4"},
  };
  for (const auto& c : drives) EXPECT_EQ(tool_file_arg(c.path), WIN ? c.on_windows : c.elsewhere) << c.path;
}

}  // namespace
}  // namespace vidprune
