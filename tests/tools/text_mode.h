#pragma once
// Test helper: a program's text output as a script reads it in text mode.
// Windows programs (vidprune-cli, ffprobe) end their lines with CR LF.
#include <string>

namespace vidprune::testing {

inline std::string text_mode(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

}  // namespace vidprune::testing
