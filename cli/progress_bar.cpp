/*
 * Redraws one line on standard error by returning to its start; clear writes only after a show, so
 * a disabled bar prints nothing at all.
 */
#include "cli/progress_bar.h"

#include <iostream>

#include "cli/console.h"
#include "cli/progress_line.h"

namespace vidprune {

void ProgressBar::show(double fraction, const std::string& label) {
  if (!enabled_) return;
  const std::string line = "\r" + progress_line(fraction, label, terminal_columns());
  std::cerr << line << "\x1b[K" << std::flush;  // erase what a longer earlier label left
  visible_ = true;
}

void ProgressBar::clear() {
  if (!visible_) return;
  std::cerr << "\r\x1b[K" << std::flush;
  visible_ = false;
}

}  // namespace vidprune
