#pragma once
// Reading only what is a plain file. A named pipe blocks whoever opens it
// until a writer comes, a device may never end: a source, a rules file or a
// saved edit that is one of these is refused before any tool runs or any read
// begins, so nothing waits for ever.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace vidprune {

// The path names something other than a plain file; what() says what, in
// the user's words.
struct NotAFile : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws NotAFile when something other than a plain file (after symbolic
// links) stands at the UTF-8 path: a folder, a named pipe, a device, a
// socket. Nothing there is no error here: the reader says so in its own
// words.
void require_plain_file_if_there(const std::string& path);

// The whole plain file at the path, at most `max_bytes` of it, opened so
// that no open or read can block on what is not a plain file. Throws
// NotAFile for one, std::runtime_error with the system's reason when it
// cannot be read, and when it is larger than `max_bytes`.
std::string read_plain_file(const std::string& path, std::size_t max_bytes);

}  // namespace vidprune
