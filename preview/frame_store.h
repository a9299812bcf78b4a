#pragma once
// Decoded preview pictures of one video, per picture size, bounded in bytes:
// the least recently used picture is dropped first. Not thread-safe (the
// frame cache guards it).
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <tuple>

#include "preview/image/image.h"

namespace vidprune {

struct CachedFrame {
  std::int64_t pts = 0;  // presentation time in ticks of the stream's time base
  // The lowest tick of an instant whose grab shows this frame: the decode's
  // seek tick for the first frame it delivered, the previous frame's tick
  // plus one for the others. Every instant from here to pts shows this frame.
  std::int64_t shown_from = 0;
  Image picture;
};

// The ticks an instant covered by held frames can have: from the first
// frame's shown_from to the last frame's pts, no frame missing in between.
struct HeldStretch {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

class FrameStore {
 public:
  explicit FrameStore(std::size_t byte_limit);

  // Adds a frame's picture of size `box`. A frame already held keeps its
  // picture and takes the lower shown_from (both claims are true). Then
  // drops the least recently used pictures until the bound holds again,
  // never the one just added.
  void put(Size box, CachedFrame frame);

  // The picture a grab at `tick` shows, when held: the first frame at or
  // after the tick, if its shown_from reaches down to the tick. Marks it used.
  const Image* find(Size box, std::int64_t tick);

  // Whether any frame of size `box` is held with its pts in [first, last].
  bool holds_any(Size box, std::int64_t first, std::int64_t last) const;

  // The stretch of held frames around the frame shown at `tick`.
  std::optional<HeldStretch> stretch(Size box, std::int64_t tick) const;

  std::size_t bytes() const { return bytes_; }
  void clear();

 private:
  using Key = std::tuple<int, int, std::int64_t>;  // width, height, pts
  struct Entry {
    std::int64_t shown_from;
    Image picture;
    std::list<Key>::iterator use;
  };
  std::map<Key, Entry>::const_iterator shown_at(Size box, std::int64_t tick) const;

  std::size_t byte_limit_;
  std::size_t bytes_ = 0;
  std::map<Key, Entry> frames_;
  std::list<Key> uses_;  // most recently used first
};

}  // namespace vidprune
