#pragma once
// The plan of a smart render: which stretches of the source are copied as
// they are and which are decoded and encoded again. A pure function of the
// stream's split points, the frame count and the frames to keep.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "edit_engine/rules/frame_grid.h"
#include "edit_engine/smart/keyframe_index.h"

namespace vidprune {

// One run that makes part of the result. A copied piece takes the source
// frames [first, end) whole (first is a cut point, end a copy end); an
// encoded piece decodes [first, end) from the cut point `first` and keeps
// only `kept`.
struct Piece {
  bool copy = false;
  std::int64_t first = 0;
  std::int64_t end = 0;
  std::vector<FrameSpan> kept;  // ascending, inside [first, end)

  std::int64_t kept_frames() const;
};

struct SmartPlan {
  std::vector<Piece> pieces;
  std::int64_t frames = 0;          // in the result
  std::int64_t encoded_frames = 0;  // of the result, encoded again
};

// Frames re-encoded above this share of the kept frames make the full
// re-encode the faster way (it also spares the joins and the checks).
inline constexpr double SMART_ENCODE_SHARE_LIMIT = 0.6;

// The pieces for keeping `kept` (ascending, disjoint, within [0,
// frame_count)) of a stream with the given split points. Groups of pictures
// (from one cut point to the next) wholly kept are copied and wholly dropped
// are skipped; of the others, the longest run of kept frames from the
// group's start that ends at a copy end is copied and the rest encoded.
// Neighbouring pieces of one kind are merged. No value when nothing is
// kept, the stream does not begin at a cut point, or the plan would encode
// more than the share limit.
std::optional<SmartPlan> plan_pieces(const SplitPoints& splits, std::int64_t frame_count,
                                     std::span<const FrameSpan> kept);

}  // namespace vidprune
