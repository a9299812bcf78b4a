// The desktop program's calls into Windows, in a plain process.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "desktop_app/platform/open_folder.h"

namespace vidprune {
namespace {

// The shell's failure reaches the caller as the system's own text (the
// desktop shows it in "无法打开输出目录"); a folder that is not there is one.
TEST(OpenFolder, AFolderThatIsNotThereThrowsTheSystemsText) {
  const std::filesystem::path missing =
      std::filesystem::temp_directory_path() / u8"vidprune 不存在的文件夹" / "sub";
  ASSERT_FALSE(std::filesystem::exists(missing));
  const std::u8string name = missing.u8string();
  try {
    open_folder(std::string(name.begin(), name.end()));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STRNE(e.what(), "");
  }
}

}  // namespace
}  // namespace vidprune
