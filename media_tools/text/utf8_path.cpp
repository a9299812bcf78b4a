/*
 * Copies the bytes between char and char8_t strings, whose type alone tells std::filesystem::path
 * that they are UTF-8.
 */
#include "media_tools/text/utf8_path.h"

namespace vidprune {

std::filesystem::path native_path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vidprune
