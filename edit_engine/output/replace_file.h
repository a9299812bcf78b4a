#pragma once
// Moving a finished file over another in one step, the platform's way.
#include <string>

namespace vidprune {

// Renames `from` to `to`, replacing a file at `to`; both are UTF-8 paths in
// the same folder. Throws std::system_error with the system's reason.
void replace_file(const std::string& from, const std::string& to);

}  // namespace vidprune
