#pragma once
// Steps that both deletion jobs take: probing the source and running the
// finished command.
#include <string>
#include <vector>

#include "media_tools/ffmpeg_runner.h"
#include "media_tools/probe.h"

namespace vidprune {

struct SourceFacts {
  double duration = 0.0;
  double fps = 0.0;
  EncoderChoice encoder;
};

// Duration, frame rate and codec, each from its own ffprobe run, in that
// order; a stop ends a running probe.
SourceFacts probe_source(const std::string& path, const RunHooks& hooks);

// Runs the job's ffmpeg command; a failed run throws the summary of its log.
void run_job_command(const std::vector<std::string>& cmd, double total_duration,
                     const RunHooks& hooks);

}  // namespace vidprune
