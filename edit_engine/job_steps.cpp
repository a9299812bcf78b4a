/*
 * Gathers the facts a job needs about its source, and turns a non-zero ffmpeg exit code into an
 * exception.
 */
#include "edit_engine/job_steps.h"

#include <stdexcept>

namespace vidprune {

SourceFacts probe_source(const std::string& path, const RunHooks& hooks) {
  // One reach serves the three probes, so each gets the same cancel event and process registry.
  const StopReach reach{hooks.cancel_event, hooks.proc_registry};
  SourceFacts facts;
  facts.duration = get_duration(path, reach);
  facts.fps = get_avg_fps(path, reach);
  facts.encoder = choose_encoder(get_vcodec(path, reach));
  return facts;
}

void run_job_command(const std::vector<std::string>& cmd, double total_duration,
                     const RunHooks& hooks) {
  const FfmpegRunResult run = run_ffmpeg_with_progress(cmd, total_duration, hooks);
  if (run.exit_code != 0) throw std::runtime_error(summarize_ffmpeg_error(run.log));
}

}  // namespace vidprune
