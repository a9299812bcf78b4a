#include "edit_engine/smart/smart_plan.h"

#include <algorithm>

namespace vidprune {
namespace {

std::int64_t frames_in(std::span<const FrameSpan> spans) {
  std::int64_t n = 0;
  for (const FrameSpan& s : spans) n += s.end - s.begin;
  return n;
}

// Adds a piece, or extends the last one when it is of the same kind and ends
// where this one begins.
void add_piece(std::vector<Piece>& pieces, Piece piece) {
  Piece* last = pieces.empty() ? nullptr : &pieces.back();
  if (!last || last->copy != piece.copy || last->end != piece.first) {
    pieces.push_back(std::move(piece));
    return;
  }
  last->end = piece.end;
  for (const FrameSpan& s : piece.kept) {
    if (last->kept.back().end == s.begin) last->kept.back().end = s.end;
    else last->kept.push_back(s);
  }
}

// The end of the longest copy from `first` that keeps only frames of the
// span `head`, which begins at first; `first` when there is none.
std::int64_t copy_end_within(std::span<const std::int64_t> copy_ends, std::int64_t first, const FrameSpan& head) {
  if (head.begin != first) return first;
  const auto after = std::upper_bound(copy_ends.begin(), copy_ends.end(), head.end);
  return after == copy_ends.begin() ? first : std::max(first, *std::prev(after));
}

}  // namespace

std::int64_t Piece::kept_frames() const { return frames_in(kept); }

std::optional<SmartPlan> plan_pieces(const SplitPoints& splits, std::int64_t frame_count,
                                     std::span<const FrameSpan> kept) {
  const std::vector<std::int64_t>& cuts = splits.cut_points;
  if (cuts.empty() || cuts.front() != 0) return std::nullopt;

  SmartPlan plan;
  std::size_t next_span = 0;  // the first kept span that may reach into the group
  for (std::size_t g = 0; g < cuts.size() && cuts[g] < frame_count; ++g) {
    const std::int64_t first = cuts[g];
    const std::int64_t end = g + 1 < cuts.size() ? std::min(cuts[g + 1], frame_count) : frame_count;

    std::vector<FrameSpan> inside;
    while (next_span < kept.size() && kept[next_span].end <= first) ++next_span;
    for (std::size_t s = next_span; s < kept.size() && kept[s].begin < end; ++s)
      inside.push_back({std::max(kept[s].begin, first), std::min(kept[s].end, end)});
    if (inside.empty()) continue;
    plan.frames += frames_in(inside);

    const std::int64_t copied_to = copy_end_within(splits.copy_ends, first, inside.front());
    if (copied_to > first) add_piece(plan.pieces, {true, first, copied_to, {{first, copied_to}}});
    std::vector<FrameSpan> rest;
    for (const FrameSpan& s : inside)
      if (s.end > copied_to) rest.push_back({std::max(s.begin, copied_to), s.end});
    if (rest.empty()) continue;
    plan.encoded_frames += frames_in(rest);
    add_piece(plan.pieces, {false, first, end, std::move(rest)});
  }

  if (plan.frames == 0 || plan.encoded_frames > SMART_ENCODE_SHARE_LIMIT * plan.frames) return std::nullopt;
  return plan;
}

}  // namespace vidprune
