#pragma once
// Cutting time ranges out of a video: trim each stretch to keep, then concat.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "edit_engine/jobs/filter_graph.h"
#include "edit_engine/jobs/job_result.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/rules/time_ranges.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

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
// same instants and no frame is doubled or lost at a join. Every sound track
// is cut along, each at its offset against the picture (stream_map.h); the
// result's notes name what the output could not keep.
// The source is probed unless its facts come along. Throws
// std::runtime_error with a message for the user.
JobResult process_delete_ranges(const std::string& src_path, std::span<const TimeRange> ranges,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks = {}, const SourceFacts* facts = nullptr);

}  // namespace vidprune
