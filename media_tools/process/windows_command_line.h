#pragma once
// Joining an argument list into one Windows command line, by the quoting rules
// of the Microsoft C runtime. Pure; compiled and tested on every platform.
#include <string>
#include <vector>

namespace vidprune {

// UTF-8 in, UTF-8 out (the Windows launcher converts the result to UTF-16).
std::string join_windows_command_line(const std::vector<std::string>& args);

}  // namespace vidprune
