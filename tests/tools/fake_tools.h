#pragma once
// Test helper: a temporary folder, put first on PATH, into which fake ffmpeg /
// ffprobe programs are installed with a script each (see fake_tool.cpp).
// PATH is restored and the folder removed when the object goes.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "media_tools/text/windows_text.h"
#endif

#include "tests/tools/scratch_dir.h"
#include "tests/tools/wait_until.h"

namespace vidprune::testing {

class FakeTools {
 public:
  FakeTools() {
    const std::optional<std::string> old = get_path();
    had_path_ = old.has_value();
    old_path_ = old.value_or("");
    set_path(scratch_.utf8() + (WIN_ ? ";" : ":") + old_path_);
  }
  ~FakeTools() {
    if (had_path_) set_path(old_path_);
    else unset_path();
  }
  FakeTools(const FakeTools&) = delete;
  FakeTools& operator=(const FakeTools&) = delete;

  // Installs the fake tool as `name` ("ffmpeg", "ffprobe") running `script`.
  void install(const std::string& name, const std::string& script) const {
    const auto exe = dir_ / (name + (WIN_ ? ".exe" : ""));
    std::filesystem::copy_file(VIDPRUNE_FAKE_TOOL, exe, std::filesystem::copy_options::overwrite_existing);
    auto script_path = exe;
    script_path += ".script";
    std::ofstream(script_path, std::ios::binary) << script;
  }

  const std::filesystem::path& dir() const { return dir_; }

  // From now on the folder alone is the search path: the real FFmpeg
  // programs are not found either (restored when the object goes).
  void only_on_path() const { set_path(scratch_.utf8()); }

  // A file in the folder, as UTF-8 text for scripts and commands.
  std::string file(const std::string& name) const { return scratch_.file(name); }

  // Waits until a fake tool has made the file in the folder ("touch" in its
  // script); false only when a minute passed first, a guard against a hang.
  bool made(const std::string& name) const {
    return wait_until([&] { return std::filesystem::exists(in_dir(name)); }, std::chrono::minutes(1),
                      std::chrono::milliseconds(10));
  }

  // The argument lists recorded by "args FILE", one per invocation.
  std::vector<std::vector<std::string>> recorded_args(const std::string& file_name) const {
    std::vector<std::vector<std::string>> calls;
    std::ifstream in(in_dir(file_name));
    for (std::string line; std::getline(in, line);)
      calls.push_back(nlohmann::json::parse(line).get<std::vector<std::string>>());
    return calls;
  }

 private:
  // The name read as UTF-8 (a narrow string is read in the ANSI code page on
  // Windows).
  std::filesystem::path in_dir(const std::string& name) const {
    return dir_ / std::u8string(name.begin(), name.end());
  }
#ifdef _WIN32
  static constexpr bool WIN_ = true;
  static std::optional<std::string> get_path() {
    const wchar_t* value = _wgetenv(L"PATH");
    if (!value) return std::nullopt;
    return wide_to_utf8(value);
  }
  // Children get the system's environment block; the C runtime keeps a copy
  // of its own for getenv. Both change.
  static void set_path(const std::string& value) {
    const std::wstring wide = utf8_to_wide(value);
    SetEnvironmentVariableW(L"PATH", wide.c_str());
    _wputenv_s(L"PATH", wide.c_str());
  }
  static void unset_path() {
    SetEnvironmentVariableW(L"PATH", nullptr);
    _wputenv_s(L"PATH", L"");
  }
#else
  static constexpr bool WIN_ = false;
  static std::optional<std::string> get_path() {
    const char* value = std::getenv("PATH");
    if (!value) return std::nullopt;
    return value;
  }
  static void set_path(const std::string& value) { setenv("PATH", value.c_str(), 1); }
  static void unset_path() { unsetenv("PATH"); }
#endif
  ScratchDir scratch_{"fake"};
  const std::filesystem::path& dir_ = scratch_.path();
  std::string old_path_;
  bool had_path_ = false;
};

}  // namespace vidprune::testing
