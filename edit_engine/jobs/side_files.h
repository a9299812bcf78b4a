#pragma once
// The subtitles and chapters of a source, cut and shifted like the picture,
// as files that the job's ffmpeg reads as more inputs after the source: the
// text subtitle tracks are read out of the source (one ffmpeg run for all),
// cut (subtitle_text.h) and written back; the chapters go into an
// ffmetadata file.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/jobs/subtitle_text.h"
#include "edit_engine/output/scratch_files.h"
#include "edit_engine/rules/time_ranges.h"
#include "media_tools/process/cancel_token.h"

namespace vidprune {

// The codec a subtitle track of this codec is written in into an output of
// that name: mov_text in MP4 and QuickTime, WebVTT in WebM, in Matroska
// SubRip or ASS as it was (SubRip for the other text codecs); "" where it
// cannot go (a bitmap subtitle, a container without text subtitles).
std::string carried_subtitle_codec(const std::string& source_codec, const std::string& out_path);

// Whether an output of that name keeps chapters.
bool carries_chapters(const std::string& out_path);

// One subtitle track of the source, cut.
struct CutSubtitles {
  int number = 0;      // among the source's subtitle streams ("0:s:N")
  StreamFacts source;  // that stream
  std::string path;    // the cut file
  SubtitleFormat format = SubtitleFormat::Srt;  // of that file: ASS keeps an ASS track's styles
  std::string codec;   // what it is written in (carried_subtitle_codec)
};

struct SideFiles {
  std::unique_ptr<ScratchFolder> folder;  // holds the files; none without any
  std::vector<CutSubtitles> subtitles;    // in the source's order
  std::string chapters;                   // the ffmetadata file; "" when no chapter is left
  double picture_length = 0.0;            // of the output: the kept stretches together
};

// The source's subtitle tracks that the output can carry and its chapters,
// cut to the `keep` stretches (on the source's timeline, as the job keeps
// them), in a scratch folder beside the output. A subtitle track ffmpeg
// cannot read out is left out (the job then names it as not kept). A stop
// of the token ends the run and throws; a file that cannot be written
// throws std::runtime_error with a message for the user.
SideFiles cut_side_files(const std::string& src_path, const SourceFacts& src, std::span<const TimeRange> keep,
                         const std::string& out_path, const CancelToken* cancel);

// Adds the options that end the output where the picture ends when the
// sound runs on past it: "-shortest" (which also ends the picture where a
// shorter sound ends), or, with subtitles, "-t" and the picture's length:
// ffmpeg 5.1 with "-shortest" ends such an output early, at a point that
// follows from where a subtitle input ends.
void add_output_end(std::vector<std::string>& cmd, const SideFiles& side);

// Adds the side files to a command that has just named the source, which
// stays input 0 (the filter graphs' "[0:v]" and "[0:a]"): subtitle track t
// of `side` becomes input t + 1, the chapters the input after them. Output
// options must not come before: ffmpeg applies them to the next file named.
void add_side_inputs(std::vector<std::string>& cmd, const SideFiles& side);

}  // namespace vidprune
