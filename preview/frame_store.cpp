/*
 * Keeps pictures in a map ordered by width, height and pts, so one size's frames lie together in
 * time order and a single lower_bound finds the candidate for a tick. A list of the same keys
 * holds the order of use, and each entry stores its list position. Storing or finding a picture
 * moves its key to the front; eviction takes from the back.
 */
#include "preview/frame_store.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vidprune {

FrameStore::FrameStore(std::size_t byte_limit) : byte_limit_(byte_limit) {}

void FrameStore::put(Size box, CachedFrame frame) {
  const Key key{box.width, box.height, frame.pts};
  if (const auto it = frames_.find(key); it != frames_.end()) {
    it->second.shown_from = std::min(it->second.shown_from, frame.shown_from);
    uses_.splice(uses_.begin(), uses_, it->second.use);
    return;
  }
  // Must precede the move below, which empties the picture.
  bytes_ += frame.picture.rgb.size();
  uses_.push_front(key);
  frames_.emplace(key, Entry{frame.shown_from, std::move(frame.picture), uses_.begin()});
  // The new key sits in front, so stopping at one entry spares it even when it alone exceeds the
  // limit.
  while (bytes_ > byte_limit_ && uses_.size() > 1) {
    const auto oldest = frames_.find(uses_.back());
    bytes_ -= oldest->second.picture.rgb.size();
    frames_.erase(oldest);
    uses_.pop_back();
  }
}

std::map<FrameStore::Key, FrameStore::Entry>::const_iterator FrameStore::shown_at(Size box,
                                                                                  std::int64_t tick) const {
  // With a frame at pts 20 shown from 15, tick 17 finds it; tick 12 may reach it too but is
  // refused.
  const auto it = frames_.lower_bound({box.width, box.height, tick});
  if (it == frames_.end() || std::get<0>(it->first) != box.width || std::get<1>(it->first) != box.height ||
      it->second.shown_from > tick)
    return frames_.end();
  return it;
}

const Image* FrameStore::find(Size box, std::int64_t tick) {
  const auto it = shown_at(box, tick);
  if (it == frames_.end()) return nullptr;
  uses_.splice(uses_.begin(), uses_, it->second.use);
  return &it->second.picture;
}

bool FrameStore::holds_any(Size box, std::int64_t first, std::int64_t last) const {
  const auto it = frames_.lower_bound({box.width, box.height, first});
  // A larger width or height compares above this key, so another size never matches.
  return it != frames_.end() && it->first <= Key{box.width, box.height, last};
}

std::optional<HeldStretch> FrameStore::stretch(Size box, std::int64_t tick) const {
  auto it = shown_at(box, tick);
  if (it == frames_.end()) return std::nullopt;
  const auto same_box = [&](const auto& i) {
    return std::get<0>(i->first) == box.width && std::get<1>(i->first) == box.height;
  };
  auto last = it;
  // After pts 10, a frame shown from 11 continues the run; one from 13 ends it.
  for (auto next = std::next(last); next != frames_.end() && same_box(next) &&
                                    next->second.shown_from == std::get<2>(last->first) + 1;
       ++next)
    last = next;
  auto first = it;
  while (first != frames_.begin()) {
    const auto prev = std::prev(first);
    if (!same_box(prev) || first->second.shown_from != std::get<2>(prev->first) + 1) break;
    first = prev;
  }
  return HeldStretch{first->second.shown_from, std::get<2>(last->first)};
}

void FrameStore::clear() {
  frames_.clear();
  uses_.clear();
  bytes_ = 0;
}

}  // namespace vidprune
