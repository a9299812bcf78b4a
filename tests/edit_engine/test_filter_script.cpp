#include "edit_engine/jobs/filter_script.h"
#include "tests/tools/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace vidprune {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

std::string read_file(const std::string& path) {
  std::ifstream in(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FilterScript, MovesOnlyFilterTextsPastTheLimitIntoAFileThatGoesWithIt) {
  const std::string at_limit(FILTER_TEXT_LIMIT, 'x');
  const std::string past_limit = "select='not(" + std::string(FILTER_TEXT_LIMIT, '1') + ")'";
  const struct {
    const char* name;
    Strings cmd;
    std::string option;  // the option expected in place of the filter's, "" when unchanged
  } cases[] = {
      {"short -vf", {"ffmpeg", "-y", "-i", "a.mp4", "-vf", "select='1'", "out.mp4"}, ""},
      {"-vf at the limit", {"ffmpeg", "-i", "a.mp4", "-vf", at_limit, "out.mp4"}, ""},
      {"-vf past the limit", {"ffmpeg", "-i", "a.mp4", "-vf", past_limit, "out.mp4"}, "-filter_script:v"},
      {"-filter_complex past the limit",
       {"ffmpeg", "-i", "a.mp4", "-filter_complex", past_limit, "-map", "[vout]", "out.mp4"},
       "-filter_complex_script"},
      {"a long path is no filter", {"ffmpeg", "-i", past_limit, "-vf", "select='1'", "out.mp4"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder;
    {
      const FilterScript script(c.cmd);
      const Strings& cmd = script.command();
      ASSERT_EQ(cmd.size(), c.cmd.size());
      if (c.option.empty()) {
        EXPECT_EQ(cmd, c.cmd);
        continue;
      }
      const auto at = std::find(cmd.begin(), cmd.end(), c.option);
      ASSERT_NE(at, cmd.end());
      const auto i = static_cast<std::size_t>(at - cmd.begin());
      EXPECT_EQ(read_file(cmd[i + 1]), c.cmd[i + 1]);  // the same text, byte for byte
      folder = fs::path(std::u8string(cmd[i + 1].begin(), cmd[i + 1].end())).parent_path();
      EXPECT_TRUE(fs::is_directory(folder));
      Strings rest = cmd;  // nothing else changed
      rest[i] = c.cmd[i];
      rest[i + 1] = c.cmd[i + 1];
      EXPECT_EQ(rest, c.cmd);
    }
    EXPECT_FALSE(fs::exists(folder));
  }
}

#ifndef _WIN32
// The script's folder is made, then writing the file in it fails: the
// constructor throws and the folder goes with it. The temporary folder is
// so deep that the folder's path fits the system's limit and the file's
// does not.
TEST(FilterScript, AFolderMadeBeforeAFailedWriteIsRemoved) {
  const testing::ScratchDir base("deep");
  fs::path deep = base.path();
  constexpr std::size_t LENGTH = 4060;  // + "/vidprune-filter-" + tag fits 4095; + "/filter5.txt" does not
  while (deep.native().size() + 101 < LENGTH) deep /= std::string(100, 'd');
  deep /= std::string(LENGTH - deep.native().size() - 1, 'e');
  ASSERT_EQ(deep.native().size(), LENGTH);
  fs::create_directories(deep);
  const char* old = std::getenv("TMPDIR");
  const std::string old_value = old ? old : "";
  setenv("TMPDIR", deep.c_str(), 1);

  const std::string past_limit(FILTER_TEXT_LIMIT + 1, 'x');
  std::string message;
  try {
    const FilterScript script({"ffmpeg", "-i", "a.mp4", "-vf", past_limit, "out.mp4"});
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  if (old) setenv("TMPDIR", old_value.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_TRUE(message.starts_with("无法写入临时滤镜文件：")) << message;
  EXPECT_TRUE(message.ends_with("：" + std::generic_category().message(ENAMETOOLONG))) << message;  // the system's reason
  EXPECT_TRUE(fs::is_empty(deep));
}
#endif

}  // namespace
}  // namespace vidprune
