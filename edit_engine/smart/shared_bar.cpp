/*
 * Weighs each run's progress into one sum under a lock, so shares can report from different
 * threads.
 */
#include "edit_engine/smart/shared_bar.h"

#include <algorithm>

namespace vidprune {

ProgressFn SharedBar::share(double weight) {
  if (!outer_) return {};
  const std::size_t i = shares_.size();
  shares_.push_back({weight, 0.0});
  total_ += weight;
  return [this, i](double p) {
    std::lock_guard lock(mutex_);
    Share& share = shares_[i];
    const double done = std::clamp(p, share.done, 1.0);
    done_ += (done - share.done) * share.weight;
    if (done == 1.0 && share.done < 1.0) ++full_;
    share.done = done;
    // The count yields exactly 1.0 once all shares are full, whatever rounding the sum carries.
    outer_(full_ == shares_.size() ? 1.0 : std::min(done_ / std::max(total_, 1e-9), 1.0));
  };
}

}  // namespace vidprune
