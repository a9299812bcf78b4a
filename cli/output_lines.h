#pragma once
// The lines vidprune-cli prints on standard output, one per video when it
// ends: path, action, detail and status, separated by tabs.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "edit_engine/video_sequence.h"

namespace vidprune {

// The column text as it can stand in a line of its own kind: no tab and no
// line break, so the line splits back into its columns. On Linux "\" is
// written as "\\", a tab as "\t", a line feed as "\n" and a carriage return
// as "\r". On Windows, whose file names can hold none of these three, each
// becomes a blank and "\" stays as it is: every path reads as Windows shows
// it and can be pasted.
std::string escape_column(std::string_view text);

// One output line, ended by "\n".
std::string output_line(const std::string& video, const RowTexts& row);

// The lines of one run, in the order of its videos. Safe to use from two
// threads: the run's own, and the one that ends the program on a second
// interrupt.
class RunLines {
 public:
  explicit RunLines(std::vector<std::string> videos);

  // The row of the video now running, as it stands.
  void set_current(std::size_t index, const RowTexts& row);

  // Prints the video's line (flushed at once).
  void print(std::size_t index, const RowTexts& row);

  // Prints the line of every video that has none yet as stopped (the running
  // one with its action and detail); nothing is printed after this.
  void finish_stopped();

 private:
  std::mutex mutex_;
  std::vector<std::string> videos_;
  std::size_t printed_ = 0;  // videos printed so far, from the first
  RowTexts current_{"—", "—", "", ""};
  bool finished_ = false;
};

}  // namespace vidprune
