#pragma once
// Smart rendering's sound: each AAC track of an MP4, QuickTime or Matroska
// source copied packet for packet wherever no cut comes near, and only the few
// frames at and around each cut encoded again, in small pieces beside the
// output (sound_copy_plan). The join reads each such track through a
// concat list of its own; every other track is cut and encoded whole, the
// way the full job does it. After the join the copied tracks are checked
// against their plan.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit_engine/jobs/filter_graph.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/output/scratch_files.h"
#include "edit_engine/smart/sound_copy_plan.h"
#include "edit_engine/smart/sound_listing.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// A copied track that did not come out as planned.
struct SoundCopyFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SmartSound {
 public:
  // The tracks as the join would encode them (with `encoder`, as the
  // output's other tracks: sound_encoder_args), cut at `pieces` (the sound
  // cut, on the file's timeline); copied only with `copy`.
  SmartSound(const std::string& src, const SourceFacts& facts, std::vector<SoundTrack> tracks,
             std::vector<TimeRange> pieces, std::vector<std::string> encoder, bool copy, const ScratchFolder& work);

  // Reads each track that can be copied out of the source (one run, which
  // lists an MP4 track's packets too), then the tracks side by side: each
  // listed, planned and its pieces encoded (up to 16 in a run). A track
  // whose plan finds nothing to copy, or whose encoded pieces would not
  // match the source's coding, stays encoded whole. A failed run throws its
  // summary.
  void prepare(const RunHooks& hooks);

  // Whether track t (in the order given) is copied.
  bool copied(std::size_t t) const { return t < lists_.size() && !lists_[t].empty(); }
  // The list that the join reads a copied track through.
  const std::string& list(std::size_t t) const { return lists_[t]; }

  // The output's copied tracks hold the planned packets: the copied runs
  // bit for bit the source's, at their planned instants (one listing of
  // every copied track); and, beside that, each seam decodes without an
  // error. Throws SoundCopyFailure, saying what does not match.
  void check(const std::string& out_path, const RunHooks& hooks) const;

 private:
  struct Track {
    std::int64_t rate = 0;
    std::vector<SoundPacket> packets;
    std::vector<std::uint32_t> hashes;  // CRC32 of each packet's data
    std::string coding;                 // coding_of its stream
    bool pieces_from_copy = false;      // its copy keeps the source's clock
    std::vector<SoundEntry> entries;
  };
  // How an encoded piece came out.
  struct PieceFacts {
    std::string format;       // rate, layout and configuration: alike for pieces coded alike
    bool as_planned = false;  // enough packets, from the priming one on
  };
  void copy_out(const std::vector<std::size_t>& aac, bool listed, const RunHooks& hooks);
  bool read_listing(std::size_t t);
  void prepare_track(std::size_t t, const RunHooks& hooks);
  void plan_track(std::size_t t, const RunHooks& hooks);
  void encode_pieces(std::size_t t, const RunHooks& hooks);
  void encode_batch(std::size_t t, std::span<const std::size_t> batch, std::vector<PieceFacts>& facts,
                    const RunHooks& hooks) const;
  std::string piece_graph(std::size_t t, std::size_t e, std::size_t input, std::int64_t seek) const;
  std::string write_list(std::size_t t) const;
  void check_packets(const std::string& out_path, const CancelToken* cancel) const;
  void check_seams(const std::string& out_path, const CancelToken* cancel) const;
  std::string copy_path(std::size_t t) const;
  std::string listing_path(std::size_t t) const;
  std::string piece_path(std::size_t t, std::size_t e) const;

  const std::string& src_;
  const SourceFacts& facts_;
  std::vector<SoundTrack> tracks_;
  std::vector<TimeRange> pieces_;
  std::vector<std::string> encoder_;
  bool copying_ = false;
  const ScratchFolder& work_;
  std::vector<Track> plans_;
  std::vector<std::optional<SoundListing>> listings_;  // of a copy, as it was made
  std::vector<std::string> lists_;  // "" for a track encoded whole
};

}  // namespace vidprune
