#include "media_tools/process/windows_command_line.h"

#include <cstddef>

namespace vidprune {
namespace {

void append_argument(std::string& line, const std::string& arg) {
  const bool quoted = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
  if (quoted) line += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote escape it, so they are doubled, and the
      // quote gets one of its own.
      line.append(backslashes * 2 + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    backslashes = 0;
    line += c;
  }
  // Trailing backslashes stand before the closing quote when there is one.
  line.append(quoted ? backslashes * 2 : backslashes, '\\');
  if (quoted) line += '"';
}

}  // namespace

std::string join_windows_command_line(const std::vector<std::string>& args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    append_argument(line, args[i]);
  }
  return line;
}

}  // namespace vidprune
