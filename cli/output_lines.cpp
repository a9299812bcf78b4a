/*
 * Turns each video's row into one escaped line and prints the lines strictly in video order.
 * printed_ is both the count of lines written and the index of the running video, so set_current
 * and print ignore a row with another index.
 */
#include "cli/output_lines.h"

#include <iostream>
#include <utility>

#include "media_tools/process/platform.h"

namespace vidprune {

std::string escape_column(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (WIN) {
      out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
      continue;
    }
    switch (c) {
      // Doubled so that a literal backslash followed by t stays distinct from an escaped tab.
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string output_line(const std::string& video, const RowTexts& row) {
  return escape_column(video) + '\t' + escape_column(row.action) + '\t' + escape_column(row.detail) + '\t' +
         escape_column(row.status) + '\n';
}

RunLines::RunLines(std::vector<std::string> videos) : videos_(std::move(videos)) {}

void RunLines::set_current(std::size_t index, const RowTexts& row) {
  std::lock_guard lock(mutex_);
  if (index == printed_) current_ = row;
}

void RunLines::print(std::size_t index, const RowTexts& row) {
  std::lock_guard lock(mutex_);
  if (finished_ || index != printed_) return;
  std::cout << output_line(videos_[index], row) << std::flush;
  ++printed_;
  current_ = {"—", "—", "", ""};
}

void RunLines::finish_stopped() {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  finished_ = true;
  // With one of three videos printed, the second keeps its current action and detail, and the
  // third gets dashes.
  for (; printed_ < videos_.size(); ++printed_) {
    std::cout << output_line(videos_[printed_], {current_.action, current_.detail, STATUS_STOPPED, STATUS_STOPPED});
    current_ = {"—", "—", "", ""};
  }
  // The program may end through std::_Exit right after this, which flushes no stream.
  std::cout << std::flush;
}

}  // namespace vidprune
