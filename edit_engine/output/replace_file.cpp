/*
 * Renames with MoveFileExW on Windows, after turning the UTF-8 paths into wide strings, and with
 * rename elsewhere.
 */
#include "edit_engine/output/replace_file.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "media_tools/text/windows_text.h"
#else
#include <cerrno>
#include <cstdio>
#endif

namespace vidprune {

void replace_file(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // Without the flag the move fails when the target exists; POSIX rename replaces it unasked.
  if (!MoveFileExW(utf8_to_wide(from).c_str(), utf8_to_wide(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
#else
  if (std::rename(from.c_str(), to.c_str()) != 0) throw std::system_error(errno, std::generic_category());
#endif
}

}  // namespace vidprune
