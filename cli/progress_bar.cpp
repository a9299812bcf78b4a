#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>

namespace vidprune {

void ProgressBar::show(double fraction, const std::string& label) {
  if (!enabled_) return;
  constexpr int width = 30;
  const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * width);
  std::string line = "\r[" + std::string(filled, '#') + std::string(width - filled, '-') + "] " + label;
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
