#include "edit_engine/smart/sound_copy_plan.h"

#include <cmath>

namespace vidprune {
namespace {

// Packets kept away from a cut or a hole on each side of a copied run.
constexpr std::int64_t MARGIN = 2;
// Shorter runs are not worth a seam's encode.
constexpr std::int64_t MIN_RUN = 8;

struct Run {
  std::int64_t first = 0, end = 0;  // packets
  std::size_t piece = 0;
};

// The runs of whole, gapless frames inside each stretch, `MARGIN` packets
// in from each end.
std::vector<Run> copy_runs(std::span<const SoundPacket> packets, std::span<const std::int64_t> at,
                           std::span<const TickSpan> pieces, std::int64_t frame, std::int64_t slack) {
  std::vector<Run> runs;
  const auto keep = [&](Run run) {
    run.first += MARGIN;
    run.end -= MARGIN;
    if (run.end - run.first >= MIN_RUN) runs.push_back(run);
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::optional<Run> open;
    for (std::int64_t j = 0; j < std::ssize(packets); ++j) {
      const bool inside = std::abs(packets[j].duration - frame) <= slack && packets[j].pts >= 0 &&
                          at[j] >= pieces[i].start && at[j] + frame <= pieces[i].end;
      const bool follows = open && open->end == j && at[j - 1] + frame == at[j];
      if (inside && follows) {
        open->end = j + 1;
        continue;
      }
      if (open) keep(*open);
      open.reset();
      if (inside) open = Run{j, j + 1, i};
    }
    if (open) keep(*open);
  }
  return runs;
}

}  // namespace

std::vector<std::int64_t> laid_packets(std::span<const SoundPacket> packets, std::int64_t frame, std::int64_t slack) {
  std::vector<std::int64_t> at;
  for (std::size_t j = 0; j < packets.size(); ++j) {
    const std::int64_t after = j == 0 ? packets[0].pts : at.back() + frame;
    at.push_back(j > 0 && std::abs(packets[j].pts - after) <= slack ? after : packets[j].pts);
  }
  return at;
}

std::optional<std::vector<SoundEntry>> plan_sound_copy(std::span<const SoundPacket> packets,
                                                       std::span<const TickSpan> pieces, std::int64_t frame,
                                                       std::int64_t slack) {
  if (frame <= 0 || pieces.empty()) return std::nullopt;
  const std::vector<std::int64_t> at = laid_packets(packets, frame, slack);
  std::vector<std::int64_t> piece_out(pieces.size());  // where each stretch begins in the output
  for (std::size_t i = 1; i < pieces.size(); ++i)
    piece_out[i] = piece_out[i - 1] + pieces[i - 1].end - pieces[i - 1].start;
  const std::vector<Run> runs = copy_runs(packets, at, pieces, frame, slack);

  std::vector<SoundEntry> entries;
  std::int64_t out = 0;    // where the last entry ends in the output
  std::int64_t error = 0;  // how far the last copied run lies from its exact place
  std::optional<Run> last;
  // The source's sound from the end of the last copied run (or the start)
  // up to `until` in stretch `piece`, on the file's timeline.
  const auto between = [&](std::size_t piece, std::int64_t until) {
    std::vector<TickSpan> content;
    const std::size_t from = last ? last->piece : 0;
    for (std::size_t i = from; i <= piece && i < pieces.size(); ++i) {
      const std::int64_t start = i == from && last ? at[last->end - 1] + frame : pieces[i].start;
      const std::int64_t end = i == piece ? until : pieces[i].end;
      if (end > start) content.push_back({start, end});
    }
    return content;
  };

  for (const Run& run : runs) {
    const std::int64_t from = at[run.first];
    const std::int64_t exact = from - pieces[run.piece].start + piece_out[run.piece];
    const std::int64_t frames = std::llround(static_cast<double>(exact - out) / static_cast<double>(frame));
    if (frames < MARGIN) continue;
    const std::int64_t placed = out + frames * frame;
    std::vector<TickSpan> content = between(run.piece, from);
    if (content.empty()) continue;
    // The piece is `shift` ticks longer than the sound it stands for: taken
    // up where the run's stretch begins, or else in the middle.
    const std::int64_t shift = placed - exact - error;
    TickSpan& back = content.back();
    if (back.start != pieces[run.piece].start) {
      const std::int64_t middle = (back.start + back.end) / 2;
      const TickSpan after{middle, back.end};
      back.end = middle;
      content.push_back(after);
    }
    if (shift > 0) content.insert(content.end() - 1, TickSpan{content.back().start, content.back().start + shift, true});
    else content.back().start -= shift;
    if (last) content.front().start -= WARM_UP * frame;
    content.back().end += 2 * frame;            // and the frames it ends on
    entries.push_back({false, 0, 0, std::move(content), frames, !last, out});
    entries.push_back({true, run.first, run.end, {}, 0, false, placed});
    out = placed + (run.end - run.first) * frame;
    error = placed - exact;
    last = run;
  }
  if (!last) return std::nullopt;
  std::vector<TickSpan> tail = between(pieces.size() - 1, pieces.back().end);
  if (tail.empty()) return std::nullopt;
  tail.front().start -= WARM_UP * frame;
  entries.push_back({false, 0, 0, std::move(tail), 0, false, out});
  return entries;
}

}  // namespace vidprune
