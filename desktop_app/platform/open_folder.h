#pragma once
// Showing a folder in the desktop's file manager.
#include <string>

namespace vidprune {

// Windows: the shell's default action on the path, as a double click would.
// macOS: the program "open" with the path; elsewhere "xdg-open". The program
// started is not waited for. Throws std::runtime_error with the system's
// reason when the shell fails or the program cannot be started.
void open_folder(const std::string& path);

}  // namespace vidprune
