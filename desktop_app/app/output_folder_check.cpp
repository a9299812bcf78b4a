/*
 * Creates the output folder if needed, then tries it by opening a uniquely named file in it.
 * Either failure is turned into a message naming the folder, with the cause worded by reason_text.
 */
#include "desktop_app/app/output_folder_check.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "media_tools/text/utf8_path.h"

namespace vidprune {

std::string reason_text(std::error_code ec) {
  using std::errc;
  // Comparing with errc matches by meaning, so codes from the system category and from errno both
  // work here.
  if (ec == errc::permission_denied || ec == errc::operation_not_permitted) return "没有写入权限";
  if (ec == errc::read_only_file_system) return "磁盘是只读的";
  if (ec == errc::no_space_on_device) return "磁盘空间不足";
  if (ec == errc::not_a_directory || ec == errc::file_exists) return "路径中有同名的文件，不是文件夹";
  if (ec == errc::filename_too_long) return "路径太长";
  if (ec == errc::invalid_argument) return "没有填写输出目录";
  if (ec == errc::no_such_file_or_directory || ec == errc::no_such_device) return "找不到所在的磁盘或文件夹";
  return ec.message();
}

std::optional<std::string> output_folder_problem(const std::string& dir) {
  std::error_code ec;
  if (dir.empty())
    ec = std::make_error_code(std::errc::invalid_argument);
  else
    std::filesystem::create_directories(native_path(dir), ec);
  if (ec) return "无法创建输出目录“" + dir + "”：" + reason_text(ec);
  // A file of our own tried and removed: an existing folder may still refuse
  // writing (read-only, another user's).
  const std::filesystem::path probe =
      native_path(dir) / (".vidprune-write-test-" + std::to_string(std::random_device{}()));
  {
    // The inner block closes the file before it is removed, since Windows does not normally delete
    // an open file.
    std::ofstream file(probe);
    if (!file) {
      // Read at once, before building the message can change errno.
      const int code = errno;
      return "无法写入输出目录“" + dir + "”：" + reason_text(std::error_code(code, std::generic_category()));
    }
  }
  std::filesystem::remove(probe, ec);
  return std::nullopt;
}

}  // namespace vidprune
