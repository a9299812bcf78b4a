#pragma once
// The one ffmpeg command of both deletion jobs. A job only says which frames
// of its source it keeps; the command is built here: the source and the side
// files as inputs, the picture cut (the choice between evenly and unevenly
// spaced frames made once), every sound track cut by the one sound cut
// (stream_map.h) or copied, the encoding, the carried streams and the
// output's end.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "edit_engine/jobs/side_files.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/jobs/stream_map.h"
#include "edit_engine/jobs/video_encoding.h"
#include "edit_engine/rules/frame_timeline.h"
#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

// What a job keeps of its source's picture.
struct PictureCut {
  // The kept frames; empty without a grid of frames.
  std::vector<FrameSpan> kept;
  // The stretches of the file's timeline they cover (without a grid: the
  // stretches to keep, as given).
  std::vector<TimeRange> stretches;
  // For evenly spaced frames, the written form of the cut: the frames
  // dropped by their numbers (select and renumbering at the rate) instead
  // of stretches trimmed and joined.
  bool by_frame_numbers = false;
  std::vector<std::int64_t> dropped;  // with by_frame_numbers
};

// What happens to the sound.
enum class SoundChoice { Dropped, Cut, Copied };

struct JobCommand {
  std::vector<std::string> args;  // without the output file, which comes last
  VideoEncoding video;
  CarriedStreams carried;
};

// The stretches of the source's timeline that the output holds one after
// another: the picture's, the first one from the sound kept before the
// first frame (its subtitles and chapters go along, cut_side_files).
std::vector<TimeRange> output_stretches(const SourceFacts& src, const PictureCut& cut, SoundChoice sound);

// The command that writes the kept picture (and its sound) of the source at
// src_path to out_path, with the side files cut to the same stretches.
JobCommand job_command(const std::string& src_path, const SourceFacts& src, const PictureCut& cut,
                       SoundChoice sound, const std::string& out_path, const SideFiles& side);

}  // namespace vidprune
