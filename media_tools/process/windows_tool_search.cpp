/*
 * Builds one candidate path per folder and leaves the question whether it is a file to the
 * caller's callback, so the search itself touches no disk. The first accepted candidate ends the
 * walk, so folder order decides between duplicates.
 */
#include "media_tools/process/windows_tool_search.h"

#include <string_view>

namespace vidprune {
namespace {

bool holds_folder(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

bool has_extension(std::string_view name) { return name.find('.') != std::string_view::npos; }

// The folder entry without blanks at its ends and without double quotes.
std::string clean_folder(std::string_view entry) {
  std::string folder;
  for (const char c : entry)
    if (c != '"') folder += c;
  // Blanks are trimmed only after the quotes are gone, so blanks just inside a quoted folder go
  // too.
  const std::size_t first = folder.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return folder.substr(first, folder.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<std::string> find_on_search_path(const std::string& name, const std::string& search_path,
                                               const std::function<bool(const std::string&)>& is_file) {
  if (holds_folder(name)) return name;
  const std::string file = has_extension(name) ? name : name + ".exe";
  std::string_view rest = search_path;
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string folder = clean_folder(rest.substr(0, end));
    // npos + 1 wraps to 0, so without this case the last entry would be searched again forever.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (folder.empty()) continue;
    // "C:\" must give "C:\ffmpeg.exe", while "C:\bin" needs a separator added.
    const bool ends_in_separator = folder.back() == '\\' || folder.back() == '/';
    const std::string candidate = folder + (ends_in_separator ? "" : "\\") + file;
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace vidprune
