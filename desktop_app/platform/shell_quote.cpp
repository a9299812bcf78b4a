#include "desktop_app/platform/shell_quote.h"

#include <string_view>

namespace vidprune {
namespace {

bool plain(const std::string& arg, std::string_view also_plain) {
  if (arg.empty()) return false;
  for (const char c : arg) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && also_plain.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

std::string posix_shell_quote(const std::string& arg) {
  if (plain(arg, "-_./:=+,@%")) return arg;
  std::string out = "'";
  for (const char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string windows_cmd_quote(const std::string& arg) {
  if (plain(arg, "-_./:=+,@\\")) return arg;
  // The C runtime's rule: backslashes count literally unless they precede a
  // quote, where each must be doubled (and the quote escaped).
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(2 * backslashes + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  // cmd knows no backslash escapes: every quote switches it between quoted
  // and bare text, and in bare text its specials need a caret.
  std::string out;
  bool inside = false;
  for (const char c : quoted) {
    if (c == '"') inside = !inside;
    if (!inside && std::string_view("^&|<>()%!").find(c) != std::string_view::npos) out += '^';
    out += c;
  }
  return out;
}

std::string shell_command_line(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
#ifdef _WIN32
    line += (line.empty() ? "" : " ") + windows_cmd_quote(arg);
#else
    line += (line.empty() ? "" : " ") + posix_shell_quote(arg);
#endif
  }
  return line;
}

}  // namespace vidprune
