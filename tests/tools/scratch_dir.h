#pragma once
// Test helper: a fresh folder of the test's own in the system's temporary
// folder, removed with everything in it when the object goes. Its name is
// new on the machine, so two test programs, two runs of the suite or two
// checkouts tested at once never share a folder.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace vidprune::testing {

class ScratchDir {
 public:
  // The folder "vidprune-<what>-<random part>".
  explicit ScratchDir(std::string_view what) {
    std::random_device device;
    // The clock too: a C++ runtime may draw the same numbers in every process.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::mt19937_64 draw(device() ^ static_cast<std::uint64_t>(now));
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto name = "vidprune-" + std::string(what) + "-" + std::to_string(draw());
      // Made here, not found: another process may have drawn the same name.
      if (std::filesystem::create_directory(parent / name)) {
        path_ = parent / name;
        return;
      }
    }
    throw std::runtime_error("no fresh folder in " + parent.string());
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder, and a file or folder in it (made by nobody), as UTF-8 text.
  std::string utf8() const { return utf8_of(path_); }
  std::string file(std::string_view name) const {
    return utf8_of(path_ / std::u8string(name.begin(), name.end()));
  }

 private:
  static std::string utf8_of(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
  }
  std::filesystem::path path_;
};

}  // namespace vidprune::testing
