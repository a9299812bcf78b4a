/*
 * Holds two sets of thumbnails: a sparse overview that is never evicted here, and exact frames
 * under a byte limit, with the least recently used dropped first. best prefers the exact picture
 * and falls back to the overview.
 */
#include "timeline_media/thumbnail_store.h"

#include <algorithm>

namespace vidprune {

std::int64_t ThumbnailStore::overview_gap(std::int64_t frames) {
  const auto most = static_cast<std::int64_t>(MAX_OVERVIEW);
  // Rounded up, so that pictures this far apart fit within MAX_OVERVIEW; at least 1 for short
  // videos.
  return std::max<std::int64_t>(1, (frames + most - 1) / most);
}

ThumbnailStore::ThumbnailStore(std::int64_t frames, std::size_t exact_bytes)
    : overview_gap_(overview_gap(frames)), exact_limit_(exact_bytes) {}

bool ThumbnailStore::add_overview(std::int64_t frame, Image picture) {
  if (!overview_.empty() && frame < overview_.rbegin()->first + overview_gap_) return false;
  if (overview_.size() >= MAX_OVERVIEW) return false;
  overview_bytes_ += picture.rgb.size();
  overview_.emplace(frame, std::move(picture));
  return true;
}

void ThumbnailStore::put_exact(std::int64_t frame, Image picture) {
  if (auto it = exact_.find(frame); it != exact_.end()) {
    uses_.erase(it->second.use);
    exact_bytes_ -= it->second.picture.rgb.size();
    exact_.erase(it);
  }
  exact_bytes_ += picture.rgb.size();
  uses_.push_front(frame);
  exact_.emplace(frame, Entry{std::move(picture), uses_.begin()});
  // The newest picture stays even when it alone exceeds the limit.
  while (exact_bytes_ > exact_limit_ && uses_.size() > 1) {
    const auto oldest = exact_.find(uses_.back());
    exact_bytes_ -= oldest->second.picture.rgb.size();
    exact_.erase(oldest);
    uses_.pop_back();
  }
}

std::optional<ThumbnailStore::Found> ThumbnailStore::best(std::int64_t frame) {
  if (auto it = exact_.find(frame); it != exact_.end()) {
    // splice moves the node without invalidating iterators, so the entry's stored use stays
    // correct.
    uses_.splice(uses_.begin(), uses_, it->second.use);
    return Found{frame, &it->second.picture};
  }
  if (overview_.empty()) return std::nullopt;
  auto after = overview_.upper_bound(frame);
  // The nearest overview picture at or before the frame, or the first one when none is that early.
  const auto held = after == overview_.begin() ? after : std::prev(after);
  return Found{held->first, &held->second};
}

}  // namespace vidprune
