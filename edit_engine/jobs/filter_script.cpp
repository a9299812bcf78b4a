#include "edit_engine/jobs/filter_script.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace vidprune {

namespace fs = std::filesystem;

namespace {

std::string path_to_utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The option that reads the same filter text from a file.
const char* script_option(const std::string& option) {
  if (option == "-vf") return "-filter_script:v";
  if (option == "-filter_complex") return "-filter_complex_script";
  return nullptr;
}

fs::path fresh_folder() {
  std::random_device random;
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = base / ("vidprune-filter-" + std::to_string(random()));
    if (fs::create_directory(folder, ec)) return folder;
  }
  throw std::runtime_error("无法创建临时文件夹：" + path_to_utf8(base / "vidprune-filter-*"));
}

}  // namespace

FilterScript::FilterScript(std::vector<std::string> cmd) : _cmd(std::move(cmd)) {
  for (std::size_t i = 0; i + 1 < _cmd.size(); ++i) {
    const char* option = script_option(_cmd[i]);
    if (!option || _cmd[i + 1].size() <= FILTER_TEXT_LIMIT) continue;
    if (_folder.empty()) _folder = fresh_folder();
    const fs::path file = _folder / ("filter" + std::to_string(i) + ".txt");
    std::ofstream out(file, std::ios::binary);
    out << _cmd[i + 1];
    out.close();
    if (!out) throw std::runtime_error("无法写入临时滤镜文件：" + path_to_utf8(file));
    _cmd[i] = option;
    _cmd[i + 1] = path_to_utf8(file);
  }
}

FilterScript::~FilterScript() {
  std::error_code ignored;
  if (!_folder.empty()) fs::remove_all(_folder, ignored);
}

}  // namespace vidprune
