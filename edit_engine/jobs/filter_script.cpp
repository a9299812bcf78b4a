#include "edit_engine/jobs/filter_script.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "media_tools/files/durable_write.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

// The system's folder for temporary files; "" (the current folder) when it
// has none.
std::string temp_folder() {
  std::error_code ec;
  return utf8_path(std::filesystem::temp_directory_path(ec));
}

// The option that reads the same filter text from a file.
const char* script_option(const std::string& option) {
  if (option == "-vf") return "-filter_script:v";
  if (option == "-filter_complex") return "-filter_complex_script";
  return nullptr;
}

}  // namespace

FilterScript::FilterScript(std::vector<std::string> cmd) : _cmd(std::move(cmd)) {
  for (std::size_t i = 0; i + 1 < _cmd.size(); ++i) {
    const char* option = script_option(_cmd[i]);
    if (!option || _cmd[i + 1].size() <= FILTER_TEXT_LIMIT) continue;
    // A member: a throw from here on still removes the folder.
    if (!_folder) _folder.emplace(temp_folder(), "vidprune-filter-");
    const std::string file = _folder->file("filter" + std::to_string(i) + ".txt");
    try {
      write_whole_file(file, _cmd[i + 1]);
    } catch (const std::system_error& e) {
      throw std::runtime_error("无法写入临时滤镜文件：" + file + "：" + e.code().message());
    }
    _cmd[i] = option;
    _cmd[i + 1] = file;
  }
}

}  // namespace vidprune
