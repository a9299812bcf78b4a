#pragma once
// Cutting time ranges out of a video: trim each stretch to keep, then concat.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "edit_engine/jobs/job_result.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/rules/time_ranges.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

struct ConcatFilter {
  std::string graph;
  std::string video_label;                // "[vout]"
  std::optional<std::string> audio_label;  // "[aout]" with audio
};

struct ConcatOptions {
  // Filters added to each stretch's video chain (",crop=320:240:0:0").
  std::string stretch_filters;
  // Without audio, concat takes the length of a stretch from its frames, and
  // a one-frame stretch seems to last no time: a frame rate given (> 0)
  // renumbers the joined frames at that rate instead.
  double renumber_fps = 0.0;
};

// The trim/concat filter graph for the stretches to keep (at least one).
ConcatFilter build_concat_filter(std::span<const TimeRange> keep_segs, bool with_audio = true,
                                 const ConcatOptions& options = {});

// The audio alone cut to the given stretches and joined:
// [0:a]atrim=…,asetpts=PTS-STARTPTS[a0];…;[a0][a1]…concat=n=…:v=0:a=1[aout]
std::string build_audio_concat(std::span<const TimeRange> keep_segs);

struct RangeCut {
  std::vector<TimeRange> cut;   // the ranges, cleaned
  std::vector<TimeRange> keep;  // the stretches between them
};

// The cleaned ranges and what they leave of a video of that duration.
// Throws std::runtime_error when no range is left or nothing would be kept.
RangeCut cut_ranges(std::span<const TimeRange> ranges, double duration);

// Writes the source without the given ranges to out_root/<stem>_删时间段<ext>.
// The cut points are moved onto the frame grid first (each range removes the
// frames that start inside it), so that picture and sound are cut at the
// same instants and no frame is doubled or lost at a join.
// The source is probed unless its facts come along. Throws
// std::runtime_error with a message for the user.
JobResult process_delete_ranges(const std::string& src_path, std::span<const TimeRange> ranges,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks = {}, const SourceFacts* facts = nullptr);

}  // namespace vidprune
