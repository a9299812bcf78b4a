// The desktop program's calls into Windows, in a plain process.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "desktop_app/platform/open_folder.h"
#include "tests/tools/scratch_dir.h"

namespace vidprune {
namespace {

// The shell's failure reaches the caller as the system's own text (the
// desktop shows it in "无法打开输出目录"); a folder that is not there is one.
TEST(OpenFolder, AFolderThatIsNotThereThrowsTheSystemsText) {
  const testing::ScratchDir scratch("platform");
  const std::u8string name = (scratch.path() / u8"vidprune 不存在的文件夹" / "sub").u8string();
  try {
    open_folder(std::string(name.begin(), name.end()));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STRNE(e.what(), "");
  }
}

}  // namespace
}  // namespace vidprune
