#include "edit_engine/smart/smart_plan.h"

#include <algorithm>
#include <utility>

#include "edit_engine/smart/sound_copy_plan.h"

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

  if (plan.frames == 0) return std::nullopt;
  for (std::size_t s = 0; s < kept.size(); ++s)
    plan.cuts += (kept[s].begin > 0 ? 1 : 0) + (kept[s].end < frame_count ? 1 : 0);
  return plan;
}

// The model of a run's time. A frame encoded costs the same processor time
// at every size of run, spread over the processors; a run costs its start
// (the program started, its input opened and probed) and the frames in
// flight in the encoder, whose last frames come out that much after they
// went in. Measured on 1080p x264 (the source's own settings) with ffmpeg
// 5.1: a one-frame run 0.1-0.3 s; 30 and 120 frames on 2 processors
// 0.7-1.0 s and 3.8-4.1 s (31 ms a frame), on 15 processors 0.45-1.1 s and
// 0.9-1.1 s (4.4-5 ms a frame). x264 runs 1.5 frames a processor at once.
// Real footage costs more to encode than generated pictures, which only
// makes the runs' starts weigh less; libx265 costs more still.
namespace {
constexpr double ENCODE_PIXEL_SECONDS = 3.3e-8;  // processor time per pixel encoded
constexpr double DECODE_SHARE = 0.1;            // a frame decoded against one encoded
constexpr double RUN_START_SECONDS = 0.15;
constexpr double FRAMES_IN_FLIGHT_PER_PROCESSOR = 1.5;
// The sound (smart_sound.cpp): a short encode at each cut, up to 16 in a
// run and two runs side by side, 0.04 s a piece (42 pieces in 1.5 s of
// runs); where that does not pay (copied_sound_pays), the track encoded
// whole, as AAC 0.026 s a second of sound (600 s in 15.8 s). The full job
// encodes it in its own run, beside the picture.
constexpr double SOUND_PIECE_SECONDS = 0.04;
constexpr double SOUND_WHOLE_SECONDS_PER_SECOND = 0.026;

double sound_seconds(const SmartPlan& plan, const RenderMachine& m) {
  const auto pieces = static_cast<double>(plan.cuts);
  if (copied_sound_pays(pieces, m.source_seconds)) return m.sound_tracks * pieces * SOUND_PIECE_SECONDS;
  return m.sound_tracks * m.source_seconds * SOUND_WHOLE_SECONDS_PER_SECOND;
}

double frame_seconds(const RenderMachine& m) {
  return static_cast<double>(m.frame_pixels) * ENCODE_PIXEL_SECONDS / std::max(m.processors, 1);
}

// A run's start and the wait for its last frames, whatever its length.
double run_latency(const RenderMachine& m) {
  return RUN_START_SECONDS + FRAMES_IN_FLIGHT_PER_PROCESSOR * std::max(m.processors, 1) * frame_seconds(m);
}

// Beyond the encoded pieces, a run each: the parameter sets' checksum, the
// join, the decode of the joins, and with sound its read-out and its check
// (the probe and the listing of the output cost both ways alike).
double smart_fixed_seconds(const RenderMachine& m) { return (m.sound_tracks > 0 ? 5 : 3) * RUN_START_SECONDS; }

// An encoded piece's own latency (its run and the count of its frames) and
// its work, which the pieces made side by side share the processors for.
double piece_latency(const RenderMachine& m) { return (run_latency(m) + RUN_START_SECONDS) / SMART_PIECE_LANES; }

double piece_work(const Piece& p, const RenderMachine& m) {
  const std::int64_t decoded = p.kept.back().end - p.first;
  return (DECODE_SHARE * static_cast<double>(decoded) + static_cast<double>(p.kept_frames())) * frame_seconds(m);
}

// Why the full job is the faster way: open groups of pictures leave
// nothing to copy past the first; one encoded piece whose run, with the
// join and its checks, costs more than the whole video's re-encode; or one
// run started for each of many cuts.
std::string slower_because(const KeyframeIndex& ix, const SmartPlan& plan) {
  if (ix.splits.cut_points.size() == 1 && ix.key_frames.size() > 1)
    return "开放式 GOP，只有开头的关键帧能切开，完整重编码更快";
  const auto encoded = std::count_if(plan.pieces.begin(), plan.pieces.end(), [](const Piece& p) { return !p.copy; });
  return encoded <= 1 ? "视频太短，完整重编码更快" : "切点太密，完整重编码更快";
}

}  // namespace

double full_job_seconds(std::int64_t frame_count, std::int64_t kept_frames, const RenderMachine& machine) {
  return run_latency(machine) +
         (DECODE_SHARE * static_cast<double>(frame_count) + static_cast<double>(kept_frames)) * frame_seconds(machine);
}

double smart_seconds(const SmartPlan& plan, const RenderMachine& machine) {
  double seconds = smart_fixed_seconds(machine) + sound_seconds(plan, machine);
  for (const Piece& p : plan.pieces)
    if (!p.copy) seconds += piece_latency(machine) + piece_work(p, machine);
  return seconds;
}

PlanChoice choose_plan(const KeyframeIndex& index, std::span<const FrameSpan> kept, const RenderMachine& machine,
                       bool even_if_slower) {
  const std::vector<std::int64_t>& cuts = index.splits.cut_points;
  if (cuts.empty() || cuts.front() != 0) return {std::nullopt, "视频不从可单独解码的关键帧开始"};
  std::optional<SmartPlan> plan = plan_pieces(index.splits, std::ssize(index.frame_pts), kept);
  if (!plan) return {std::nullopt, "没有要保留的帧"};
  const double full = full_job_seconds(std::ssize(index.frame_pts), plan->frames, machine);
  const double allowed = full + (full < SHORT_JOB_SECONDS ? SMART_SLOWER_SECONDS : 0.0);
  if (!even_if_slower && smart_seconds(*plan, machine) > allowed)
    return {std::nullopt, slower_because(index, *plan)};
  return {std::move(plan), ""};
}

}  // namespace vidprune
