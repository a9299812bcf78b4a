#pragma once
// The one conversion between UTF-8 text and file-system paths. A path made
// from a std::string (or read with .string()) goes through the ANSI code page
// on Windows, where a Chinese folder name becomes mojibake; the char8_t
// forms are UTF-8 on every platform.
#include <filesystem>
#include <string>
#include <string_view>

namespace vidprune {

std::filesystem::path native_path(std::string_view utf8);
std::string utf8_path(const std::filesystem::path& path);

}  // namespace vidprune
