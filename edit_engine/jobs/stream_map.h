#pragma once
// What of a source's streams an edited file carries besides the picture:
// every sound track, cut where the picture is cut and kept at its offset
// against the picture; the file's and the tracks' names, languages and
// dispositions; attachments where the output holds them. What cannot be
// carried becomes a note for the user.
#include <span>
#include <string>
#include <vector>

#include "edit_engine/jobs/filter_graph.h"
#include "edit_engine/jobs/side_files.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

// The sound tracks a job cuts: none without sound to keep; one, read as
// "[0:a]", for a source whose single track starts with the picture at the
// start of the file; otherwise every track, each kept in place.
std::vector<SoundTrack> sound_tracks(const SourceFacts& src, bool keep_audio);

// Whether the tracks are the one track of a source whose sound starts with
// its picture: the sound is then cut without filling, and the output ends
// with the shorter of picture and sound.
bool sound_is_plain(std::span<const SoundTrack> tracks);

// Where every sound track is cut for the kept stretches of the picture (on
// the file's timeline, one per stretch; each track is laid on that timeline
// by its timestamps first, SOUND_BY_TIMESTAMPS): each stretch's sound is the
// sound of the same instants, so that it sits against its frames as it did.
// A first stretch that begins with the first frame also keeps the sound
// before it (from the first sound on; its picture then starts `lead`
// seconds into the output, as in the source); a last stretch that keeps the
// picture's end keeps the sound that goes on after it, to the end of the
// file. One cut for every track, both jobs and smart rendering.
struct SoundCut {
  std::vector<TimeRange> pieces;
  double lead = 0.0;
};
SoundCut sound_cut(std::span<const TimeRange> stretches, const SourceFacts& src);

// What a job adds to its command after the picture's options: the sound
// tracks (their labels from the filter, in order) with their encoder, the
// subtitle tracks and chapters of the side files (given to ffmpeg by
// add_side_inputs), the metadata and dispositions of the file and its
// tracks, and attachments.
struct CarriedStreams {
  std::vector<std::string> args;
  std::vector<std::string> notes;  // what the output leaves out, in the user's words
};
CarriedStreams carried_streams(const SourceFacts& src, std::span<const std::string> sound_labels,
                               const std::string& out_path, const SideFiles& side);

// The encoder of the sound tracks a job writes into out_path: Opus in
// WebM, PCM kept in AVI, AAC elsewhere.
std::vector<std::string> sound_encoder_args(const SourceFacts& src, const std::string& out_path);

}  // namespace vidprune
