#pragma once
// Where a sound track of smart rendering is copied and where it is encoded
// again, as a pure function of the track's packets and the sound cut, in
// ticks of the track's clock (one tick a sample).
//
// A coded sound frame decodes only together with the one before it (the
// windows overlap by a frame), and its length is fixed (1024 samples for
// AAC). So the output's sound is a row of entries laid end to end: copied
// runs of the source's packets, at least two frames away from every cut and
// every hole, and between them short pieces encoded again from the source
// along the same cut, each a whole number of frames long. An encoded piece
// starts WARM_UP frames early and ends two frames late (its priming packet
// and the warm-up frames are left out, and so are the ones after its end),
// so that both sides of every seam code the same sound with long windows
// and the overlap at the seam is nearly clean (with one frame of warm-up
// the encoder still chose other windows for the first kept frame: a click
// of 40 % of full scale).
//
// Every copied packet lies on the output's grid of frames, so a copied run
// cannot always sit exactly where the cut puts its sound: each is placed on
// the grid point nearest its exact place, planned from the start of the
// output, never from the run before, so the error stays below half a frame
// (10.7 ms at 48 kHz) and never adds up. The piece before it takes up the
// difference where a stretch of the cut begins (or, between runs of one
// stretch, in the middle): as much silence put in, or as much of the
// stretch's first sound left out. (Sound from before the stretch, the cut
// one, would be heard: the end of a removed beep.)
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vidprune {

// Frames encoded before the first one a piece keeps after a copied run.
inline constexpr std::int64_t WARM_UP = 3;

struct TickSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool muted = false;  // as long as this, in silence
  bool operator==(const TickSpan&) const = default;
};

// One packet of the source's track, in decode order.
struct SoundPacket {
  std::int64_t pts = 0;
  std::int64_t duration = 0;
  bool operator==(const SoundPacket&) const = default;
};

struct SoundEntry {
  bool copy = false;
  // A copy: the packets [first, end) of the track.
  std::int64_t first = 0;
  std::int64_t end = 0;
  // An encoded piece: the source's sound to encode (on the file's timeline,
  // WARM_UP frames before and two after what it keeps included), and how
  // many of its packets it keeps after the priming and warm-up ones (the
  // first entry has no warm-up and keeps its priming packet, which the
  // output's start skips); 0 keeps every packet to its end (the last entry).
  std::vector<TickSpan> content;
  std::int64_t packets = 0;
  bool first_entry = false;
  // Where the entry's first sample goes in the output (ticks from its start).
  std::int64_t out = 0;
  bool operator==(const SoundEntry&) const = default;
};

// Where the full job lays each packet's sound (SOUND_BY_TIMESTAMPS): a
// `frame` after the packet before while their timestamps agree within `slack`
// ticks (timestamps in milliseconds, as Matroska keeps them, are off by up
// to half of one), else at its own timestamp.
std::vector<std::int64_t> laid_packets(std::span<const SoundPacket> packets, std::int64_t frame, std::int64_t slack);

// The entries of one track for the sound cut's stretches (`pieces`, on the
// file's timeline, each laid after the one before from 0 on), frames of
// `frame` ticks, the packets laid as laid_packets lays them; none when no
// run is worth copying (the track is then encoded whole).
std::optional<std::vector<SoundEntry>> plan_sound_copy(std::span<const SoundPacket> packets,
                                                       std::span<const TickSpan> pieces, std::int64_t frame,
                                                       std::int64_t slack = 0);

// Whether copying a track pays with this many pieces encoded again: each
// costs about 0.04 s (16 to a run: the 42 pieces of 40 cuts out of a 600 s
// track took 1.5 s of runs on two loaded processors, where 600 s of sound
// encoded whole took 7.5–15.8 s), so past one for every 4 s of the source
// (and a few on any source) the track is encoded whole, with room to spare.
// The smart way's model of its time counts alike.
inline bool copied_sound_pays(double encoded_pieces, double source_seconds) {
  return encoded_pieces <= std::max(8.0, source_seconds / 4.0);
}

}  // namespace vidprune
