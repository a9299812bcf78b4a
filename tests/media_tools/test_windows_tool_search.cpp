// Where the Windows launcher looks for a tool: the search path and nothing
// else.
#include "media_tools/process/windows_tool_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace vidprune {
namespace {

TEST(WindowsToolSearch, FindsTheFirstFolderOfTheSearchPathThatHoldsTheTool) {
  const std::set<std::string> files = {
      "C:\\ffmpeg\\bin\\ffmpeg.exe", "C:\\ffmpeg\\bin\\ffprobe.exe", "D:\\tools\\ffmpeg.exe",
      "D:\\工具 目录\\ffplay.exe",   "C:\\bin\\ffprobe.com",
  };
  const auto is_file = [&](const std::string& path) { return files.count(path) > 0; };
  const struct {
    std::string name, search_path;
    std::optional<std::string> expected;
  } cases[] = {
      {"ffmpeg", "C:\\ffmpeg\\bin;D:\\tools", "C:\\ffmpeg\\bin\\ffmpeg.exe"},
      {"ffmpeg", "D:\\tools;C:\\ffmpeg\\bin", "D:\\tools\\ffmpeg.exe"},  // the order of the path
      {"ffmpeg", ";;D:\\tools\\;", "D:\\tools\\ffmpeg.exe"},             // empty entries, separator at the end
      {"ffplay", "C:\\ffmpeg\\bin;\"D:\\工具 目录\"", "D:\\工具 目录\\ffplay.exe"},
      {"ffplay", " D:\\工具 目录 ", "D:\\工具 目录\\ffplay.exe"},
      {"ffprobe", "C:\\bin", std::nullopt},  // only ".exe" is added: no .com, .bat or .cmd
      {"ffprobe.com", "C:\\bin", "C:\\bin\\ffprobe.com"},
      {"ffmpeg", "", std::nullopt},          // never the current folder
      {"ffplay", "C:\\ffmpeg\\bin", std::nullopt},
      {"C:\\x\\ffmpeg.exe", "", "C:\\x\\ffmpeg.exe"},  // a path is used as given
      {"tools\\ffmpeg", "D:\\tools", "tools\\ffmpeg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " in " + c.search_path);
    EXPECT_EQ(find_on_search_path(c.name, c.search_path, is_file), c.expected);
  }
}

}  // namespace
}  // namespace vidprune
