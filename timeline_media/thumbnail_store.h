#pragma once
// The filmstrip's thumbnails of one video, bounded in memory at any length:
// the overview's keyframe pictures, thinned to at most MAX_OVERVIEW evenly
// spread over the video, and every-frame pictures of zoomed-in views, the
// least recently used dropped first once they pass their byte bound. Keyed
// by frame of the frame timeline. Not thread-safe (the UI thread owns it).
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>

#include "preview/image/image.h"

namespace vidprune {

class ThumbnailStore {
 public:
  static constexpr std::size_t MAX_OVERVIEW = 2000;
  static constexpr std::size_t EXACT_BYTES = 32u << 20;

  explicit ThumbnailStore(std::int64_t frames = 0, std::size_t exact_bytes = EXACT_BYTES);

  // The least distance between two overview pictures of a video of that
  // many frames, which keeps them within MAX_OVERVIEW.
  static std::int64_t overview_gap(std::int64_t frames);

  // A keyframe's picture for the overview; kept unless a kept one lies
  // closer than frames / MAX_OVERVIEW before it (keyframes come in order).
  bool add_overview(std::int64_t frame, Image picture);
  // A frame's own picture.
  void put_exact(std::int64_t frame, Image picture);
  bool holds_exact(std::int64_t frame) const { return exact_.count(frame) > 0; }

  struct Found {
    std::int64_t frame;  // whose picture it is
    const Image* picture;
  };
  // What to draw for a frame: its own picture when held (marked used), else
  // the overview's picture of the nearest keyframe at or before it (after
  // it when none is before); none while nothing is held.
  std::optional<Found> best(std::int64_t frame);

  std::size_t overview_count() const { return overview_.size(); }
  std::size_t bytes() const { return overview_bytes_ + exact_bytes_; }

 private:
  struct Entry {
    Image picture;
    std::list<std::int64_t>::iterator use;
  };

  std::int64_t overview_gap_;
  std::size_t exact_limit_;
  std::map<std::int64_t, Image> overview_;
  std::size_t overview_bytes_ = 0;
  std::map<std::int64_t, Entry> exact_;
  std::list<std::int64_t> uses_;  // most recently used first
  std::size_t exact_bytes_ = 0;
};

}  // namespace vidprune
