#pragma once
// Test helper: a temporary folder, put first on PATH, into which fake ffmpeg /
// ffprobe programs are installed with a script each (see fake_tool.cpp).
// PATH is restored and the folder removed when the object goes.
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vidprune::testing {

class FakeTools {
 public:
  FakeTools() {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("vidprune-fake-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    const char* old = std::getenv("PATH");
    had_path_ = old != nullptr;
    old_path_ = old ? old : "";
    set_path(dir_.string() + (WIN_ ? ";" : ":") + old_path_);
  }
  ~FakeTools() {
    if (had_path_) set_path(old_path_);
    else unset_path();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  FakeTools(const FakeTools&) = delete;
  FakeTools& operator=(const FakeTools&) = delete;

  // Installs the fake tool as `name` ("ffmpeg", "ffprobe") running `script`.
  void install(const std::string& name, const std::string& script) const {
    const auto exe = dir_ / (name + (WIN_ ? ".exe" : ""));
    std::filesystem::copy_file(VIDPRUNE_FAKE_TOOL, exe, std::filesystem::copy_options::overwrite_existing);
    std::ofstream(exe.string() + ".script", std::ios::binary) << script;
  }

  const std::filesystem::path& dir() const { return dir_; }

  // A file in the folder, as UTF-8 text for scripts and commands.
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

  // The argument lists recorded by "args FILE", one per invocation.
  std::vector<std::vector<std::string>> recorded_args(const std::string& file_name) const {
    std::vector<std::vector<std::string>> calls;
    std::ifstream in(dir_ / file_name);
    for (std::string line; std::getline(in, line);)
      calls.push_back(nlohmann::json::parse(line).get<std::vector<std::string>>());
    return calls;
  }

 private:
#ifdef _WIN32
  static constexpr bool WIN_ = true;
  static void set_path(const std::string& value) { _putenv_s("PATH", value.c_str()); }
  static void unset_path() { _putenv_s("PATH", ""); }
#else
  static constexpr bool WIN_ = false;
  static void set_path(const std::string& value) { setenv("PATH", value.c_str(), 1); }
  static void unset_path() { unsetenv("PATH"); }
#endif
  std::filesystem::path dir_;
  std::string old_path_;
  bool had_path_ = false;
};

}  // namespace vidprune::testing
