#include "edit_engine/jobs/job_steps.h"

#include <stdexcept>

#include "edit_engine/jobs/filter_script.h"

namespace vidprune {

std::vector<std::string> job_notes(const SourceFacts& src, const VideoEncoding& video, const CarriedStreams& carried) {
  std::vector<std::string> notes;
  if (!src.incomplete.empty()) notes.push_back(src.incomplete);
  notes.insert(notes.end(), video.notes.begin(), video.notes.end());
  notes.insert(notes.end(), carried.notes.begin(), carried.notes.end());
  return notes;
}

void run_job_command(const std::vector<std::string>& cmd, double total_duration,
                     const RunHooks& hooks) {
  const FilterScript script(cmd);
  const FfmpegRunResult run = run_ffmpeg_with_progress(script.command(), total_duration, hooks);
  if (run.exit_code != 0) throw std::runtime_error(summarize_ffmpeg_error(run.log));
}

}  // namespace vidprune
