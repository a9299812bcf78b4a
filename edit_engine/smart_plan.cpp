/*
 * Splits a video at its cut points into pieces to copy, where a group of frames is kept whole, and
 * pieces to encode, where only part of it is kept. Groups and kept spans are walked side by side,
 * so both must be ascending.
 */
#include "edit_engine/smart_plan.h"

#include <algorithm>

namespace vidprune {

std::int64_t Piece::kept_frames() const {
  std::int64_t n = 0;
  for (const FrameSpan& s : kept) n += s.end - s.begin;
  return n;
}

std::optional<SmartPlan> plan_pieces(std::span<const std::int64_t> cut_points, std::int64_t frame_count,
                                     std::span<const FrameSpan> kept) {
  // Frames before the first cut point would belong to no group.
  if (cut_points.empty() || cut_points.front() != 0) return std::nullopt;

  SmartPlan plan;
  std::size_t next_span = 0;  // the first kept span that may reach into the group
  for (std::size_t g = 0; g < cut_points.size() && cut_points[g] < frame_count; ++g) {
    const std::int64_t first = cut_points[g];
    const std::int64_t end = g + 1 < cut_points.size() ? std::min(cut_points[g + 1], frame_count) : frame_count;

    std::vector<FrameSpan> inside;
    while (next_span < kept.size() && kept[next_span].end <= first) ++next_span;
    // A span can reach into several groups, so next_span itself stays put here.
    for (std::size_t s = next_span; s < kept.size() && kept[s].begin < end; ++s)
      inside.push_back({std::max(kept[s].begin, first), std::min(kept[s].end, end)});
    if (inside.empty()) continue;

    const bool whole = inside.size() == 1 && inside.front().begin == first && inside.front().end == end;
    Piece* last = plan.pieces.empty() ? nullptr : &plan.pieces.back();
    // Neighbours of one kind merge unless a dropped group lies between. Cut points 0, 50, 100 in
    // 150 frames with 0-70 and 80-150 kept give three pieces, 140 kept frames and 50 decoded.
    if (last && last->copy == whole && last->end == first) {
      last->end = end;
      for (const FrameSpan& s : inside) {
        if (last->kept.back().end == s.begin) last->kept.back().end = s.end;
        else last->kept.push_back(s);
      }
    } else {
      plan.pieces.push_back({whole, first, end, inside});
    }
    for (const FrameSpan& s : inside) plan.frames += s.end - s.begin;
    if (!whole) plan.decoded_frames += end - first;
  }

  if (plan.frames == 0 || plan.decoded_frames > SMART_ENCODE_SHARE_LIMIT * plan.frames) return std::nullopt;
  return plan;
}

}  // namespace vidprune
