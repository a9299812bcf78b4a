#pragma once
// The two deletion jobs with smart rendering tried first: same output name,
// same frames, same checks of the rules; the full re-encode whenever smart
// rendering declines or fails.
#include <span>
#include <string>

#include "edit_engine/jobs/job_result.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/rules/time_ranges.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// When smart rendering runs: where it is expected to be at least as fast as
// the full re-encode (the programs' default), or wherever it can make the
// result (asked for by name, and to try its ways on small sources).
enum class SmartWhen { Faster, Possible };

// The source is probed unless its facts come along.
JobResult smart_delete_ranges(const std::string& src_path, std::span<const TimeRange> ranges, bool keep_audio,
                              const std::string& out_root, const RunHooks& hooks = {},
                              const SourceFacts* facts = nullptr, SmartWhen when = SmartWhen::Faster);

// Smart rendering always cuts the sound along with the frames; a request to
// copy the audio unchanged goes to the full job.
JobResult smart_delete_frames(const std::string& src_path, std::span<const double> frame_secs, bool keep_audio,
                              const std::string& out_root, const RunHooks& hooks = {}, bool copy_audio = false,
                              SmartWhen when = SmartWhen::Faster);

}  // namespace vidprune
