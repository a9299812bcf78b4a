#include "edit_engine/jobs/job_steps.h"

#include <stdexcept>

#include "edit_engine/jobs/filter_script.h"
#include "edit_engine/output/output_paths.h"

namespace vidprune {

void append_audio_encoder(std::vector<std::string>& cmd, const std::string& out_path) {
  const bool webm = ext_of(out_path) == ".webm";
  cmd.insert(cmd.end(), {"-c:a", webm ? "libopus" : "aac", "-b:a", "192k"});
}

void run_job_command(const std::vector<std::string>& cmd, double total_duration,
                     const RunHooks& hooks) {
  const FilterScript script(cmd);
  const FfmpegRunResult run = run_ffmpeg_with_progress(script.command(), total_duration, hooks);
  if (run.exit_code != 0) throw std::runtime_error(summarize_ffmpeg_error(run.log));
}

}  // namespace vidprune
