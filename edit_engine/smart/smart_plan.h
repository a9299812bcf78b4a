#pragma once
// The plan of a smart render: which stretches of the source are copied as
// they are and which are decoded and encoded again, and whether that is
// faster than the full re-encode. Pure functions of the stream's split
// points, the frame count, the frames to keep and the machine.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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
  std::int64_t cuts = 0;            // where the kept frames stop or start inside the source
};

// The pieces for keeping `kept` (ascending, disjoint, within [0,
// frame_count)) of a stream with the given split points. Groups of pictures
// (from one cut point to the next) wholly kept are copied and wholly dropped
// are skipped; of the others, the longest run of kept frames from the
// group's start that ends at a copy end is copied and the rest encoded.
// Neighbouring pieces of one kind are merged. No value when nothing is
// kept or the stream does not begin at a cut point.
std::optional<SmartPlan> plan_pieces(const SplitPoints& splits, std::int64_t frame_count,
                                     std::span<const FrameSpan> kept);

// What the time of a run depends on: the size of a picture and the
// processors the encoder may use.
// The sound counts too: smart rendering copies it but for a short encode at
// each cut, or encodes it whole past one cut every few seconds.
struct RenderMachine {
  std::int64_t frame_pixels = 0;
  int processors = 1;
  double source_seconds = 0.0;
  int sound_tracks = 0;
};

// Encoded pieces are made this many at a time.
inline constexpr std::size_t SMART_PIECE_LANES = 3;

// Rough seconds of each way, from the frames each decodes and encodes and
// the runs each starts (see smart_plan.cpp for the figures).
double full_job_seconds(std::int64_t frame_count, std::int64_t kept_frames, const RenderMachine& machine);
double smart_seconds(const SmartPlan& plan, const RenderMachine& machine);

// Smart rendering keeps the frames it copies exact, so on a short job
// (the full re-encode expected under SHORT_JOB_SECONDS) it is taken while it
// is expected to cost at most SMART_SLOWER_SECONDS more: the noise of a
// short run.
inline constexpr double SHORT_JOB_SECONDS = 10.0;
inline constexpr double SMART_SLOWER_SECONDS = 1.0;

// The smart plan when smart rendering is possible and, unless `even_if_slower`,
// expected to be no slower than the full re-encode (within that allowance); otherwise why the
// full re-encode runs, in the user's words ("切点太密，完整重编码更快").
struct PlanChoice {
  std::optional<SmartPlan> plan;
  std::string declined;
};
PlanChoice choose_plan(const KeyframeIndex& index, std::span<const FrameSpan> kept, const RenderMachine& machine,
                       bool even_if_slower = false);

}  // namespace vidprune
