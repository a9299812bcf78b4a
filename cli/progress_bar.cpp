/*
 * Redraws one line on standard error in place, remembering in visible_ whether there is anything
 * for clear to erase; a disabled bar never draws, so its clear writes nothing.
 */
#include "cli/progress_bar.h"

#include <cstdio>

#include "cli/console.h"
#include "cli/progress_line.h"

namespace vidprune {

void ProgressBar::show(double fraction, const std::string& label) {
  if (!enabled_) return;
  const std::string line = "\r" + progress_line(fraction, label, terminal_columns());
  std::fputs(line.c_str(), stderr);
  std::fputs("\x1b[K", stderr);  // erase what a longer earlier label left
  std::fflush(stderr);
  visible_ = true;
}

void ProgressBar::clear() {
  if (!visible_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  visible_ = false;
}

}  // namespace vidprune
