#pragma once
// Cutting time ranges out of a video: trim each stretch to keep, then concat.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "edit_engine/job_result.h"
#include "edit_engine/time_ranges.h"
#include "media_tools/ffmpeg_runner.h"

namespace vidprune {

struct ConcatFilter {
  std::string graph;
  std::string video_label;                // "[vout]"
  std::optional<std::string> audio_label;  // "[aout]" with audio
};

// The trim/concat filter graph for the stretches to keep (at least one).
ConcatFilter build_concat_filter(std::span<const TimeRange> keep_segs, bool with_audio = true);

struct RangeCut {
  std::vector<TimeRange> cut;   // the ranges, cleaned
  std::vector<TimeRange> keep;  // the stretches between them
};

// The cleaned ranges and what they leave of a video of that duration.
// Throws std::runtime_error when no range is left or nothing would be kept.
RangeCut cut_ranges(std::span<const TimeRange> ranges, double duration);

// Writes the source without the given ranges to out_root/<stem>_删时间段<ext>.
// Throws std::runtime_error with a message for the user.
JobResult process_delete_ranges(const std::string& src_path, std::span<const TimeRange> ranges,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks = {});

}  // namespace vidprune
