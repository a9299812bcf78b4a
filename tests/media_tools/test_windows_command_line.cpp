// Joining arguments by the Microsoft C runtime's quoting rules.
#include <gtest/gtest.h>

#include "media_tools/process/windows_command_line.h"

namespace vidprune {
namespace {

struct JoinCase {
  std::vector<std::string> args;
  std::string line;
};

TEST(WindowsCommandLine, QuotesAndEscapesByTheCRuntimeRules) {
  const JoinCase cases[] = {
      {{}, ""},
      {{"ffmpeg", "-i", "in.mp4"}, "ffmpeg -i in.mp4"},
      {{"ffmpeg", ""}, "ffmpeg \"\""},
      {{"a b"}, "\"a b\""},
      {{"a\tb"}, "\"a\tb\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"a\"b"}, "a\\\"b"},
      {{"a\\\"b"}, "a\\\\\\\"b"},                   // a\"b -> a\\\"b
      {{"C:\\dir\\file.mp4"}, "C:\\dir\\file.mp4"},  // backslashes elsewhere stay
      {{"C:\\my dir\\"}, "\"C:\\my dir\\\\\""},      // doubled before the closing quote
      {{"C:\\dir\\"}, "C:\\dir\\"},                  // not quoted: nothing to double
      {{"D:\\视频 目录\\剪辑 1.mp4"}, "\"D:\\视频 目录\\剪辑 1.mp4\""},
      {{"中文"}, "中文"},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(join_windows_command_line(c.args), c.line);
  }
}

}  // namespace
}  // namespace vidprune
