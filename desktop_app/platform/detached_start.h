#pragma once
// Starting a program that runs on its own, such as a player or the file
// manager.
#include <string>
#include <vector>

namespace vidprune {

// Starts cmd (its first text is the program, found on the search path) and
// leaves it alone: it is not waited for, never left behind as a zombie, and
// its standard output and error go to the null device. No console hiding: on
// Windows a console program gets a console of its own. Throws
// std::runtime_error with the system's reason when it cannot be started.
void start_detached(const std::vector<std::string>& cmd);

}  // namespace vidprune
