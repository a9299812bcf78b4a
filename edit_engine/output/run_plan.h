#pragma once
// The outputs of a whole run, planned before its first job from the settings
// at its start, so that a run that would overwrite one of its own inputs, or
// write two videos to one file, is refused before anything is written.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vidprune {

// One video of a run and the folder its outputs go to, exactly as the jobs
// will be given it.
struct RunVideo {
  std::string source;
  std::string out_dir;
};

// A video's outputs in writing order: the segment job's (when there are
// ranges), then the frame job's (when there are frame instants; it works on
// the segment job's output when both run).
struct PlannedVideo {
  std::string source;
  std::vector<std::string> outputs;
};

// Plans every video's outputs. A video whose folder is empty gets none: its
// jobs fail before they write.
std::vector<PlannedVideo> plan_run(std::span<const RunVideo> videos, bool has_ranges,
                                   bool has_frames);

// The first clash of the plan, as a message that names both paths: an output
// that is an input of the run, or one output of two videos. None when the
// run may go ahead.
std::optional<std::string> find_run_conflict(std::span<const PlannedVideo> plan);

// The form in which two paths of one file compare equal: absolute, with "."
// and ".." resolved and, as far as the path exists, symbolic links followed;
// lower case on Windows, whose file names ignore case.
std::string comparable_path(std::string_view path);

}  // namespace vidprune
