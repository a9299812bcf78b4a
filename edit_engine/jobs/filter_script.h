#pragma once
// Long filter graphs reach ffmpeg through a file: one argument on Linux may
// hold 128 KiB, a whole command line on Windows 32,767 characters, and a
// graph for thousands of rules passes both.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "edit_engine/output/scratch_files.h"

namespace vidprune {

// Filter texts up to this many bytes stay on the command line.
inline constexpr std::size_t FILTER_TEXT_LIMIT = 8192;

// A job's ffmpeg command, with a filter text (after "-vf" or
// "-filter_complex") longer than FILTER_TEXT_LIMIT moved into a file in a
// fresh temporary folder and named by "-filter_script:v" or
// "-filter_complex_script" instead. Shorter texts leave the command as it
// is. The folder is removed with the object, and also when the
// constructor throws.
class FilterScript {
 public:
  // Throws std::runtime_error with a message for the user when the file
  // cannot be written.
  explicit FilterScript(std::vector<std::string> cmd);

  const std::vector<std::string>& command() const { return _cmd; }

 private:
  std::vector<std::string> _cmd;
  std::optional<ScratchFolder> _folder;  // none when nothing was moved
};

}  // namespace vidprune
