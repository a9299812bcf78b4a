#include "media_tools/ffmpeg/tool_path.h"

#include <cstring>
#include <string_view>

#include "media_tools/process/platform.h"

namespace vidprune {
namespace {

// The characters FFmpeg allows in a protocol name.
constexpr const char* SCHEME_CHARS =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.";

bool is_absolute(std::string_view path) {
  if (!path.empty() && std::strchr(PATH_SEPARATORS, path[0])) return true;
  // FFmpeg's Windows build takes "X:" followed by anything as a file.
  return WIN && path.size() >= 2 && path[1] == ':';
}

bool looks_like_url(std::string_view path) {
  const std::size_t scheme = path.find_first_not_of(SCHEME_CHARS);
  if (scheme != std::string_view::npos && path[scheme] == ':') return true;
  return path.starts_with("subfile,");
}

}  // namespace

std::string tool_file_arg(const std::string& path) {
  if (path.empty() || is_absolute(path)) return path;
  if (path[0] != '-' && !looks_like_url(path)) return path;
  return std::string(".") + PATH_SEPARATORS[0] + path;
}

}  // namespace vidprune
