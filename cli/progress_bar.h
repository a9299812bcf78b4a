#pragma once
// A one-line progress bar on standard error, redrawn in place.
#include <string>

namespace vidprune {

class ProgressBar {
 public:
  explicit ProgressBar(bool enabled) : enabled_(enabled) {}
  void show(double fraction, const std::string& label);
  void clear();

 private:
  bool enabled_;
  bool visible_ = false;
};

}  // namespace vidprune
