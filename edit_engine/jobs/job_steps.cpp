/*
 * Takes a built job command to a finished output file. The kept spans give a plan of what the
 * output must hold, the command runs on the part path that write_output hands to its callback, and
 * one list gathers the notes from building the command and from the run. A failed run leaves as an
 * exception, so no notes are returned then.
 */
#include "edit_engine/jobs/job_steps.h"

#include <algorithm>
#include <stdexcept>

#include "edit_engine/jobs/filter_script.h"
#include "edit_engine/output/output_writer.h"
#include "media_tools/ffmpeg/tool_path.h"

namespace vidprune {

std::vector<std::string> job_notes(const SourceFacts& src, const VideoEncoding& video, const CarriedStreams& carried) {
  std::vector<std::string> notes;
  if (!src.incomplete.empty()) notes.push_back(src.incomplete);
  notes.insert(notes.end(), video.notes.begin(), video.notes.end());
  notes.insert(notes.end(), carried.notes.begin(), carried.notes.end());
  return notes;
}

std::optional<OutputPlan> planned_output(const SourceFacts& src, std::span<const FrameSpan> kept) {
  if (!src.frames.has_grid() || kept.empty()) return std::nullopt;
  const FrameTimeline out = src.frames.keeping(kept);
  // The length runs from the first frame's start to the last one's, so the last frame's own
  // duration is not in it: 100 even frames at 25 fps give 3.96 s, with 0.04 s beside it.
  return OutputPlan{out.count(), out.start(out.count() - 1) - out.start(0), 1.0 / src.frames.fps(), std::nullopt};
}

std::vector<std::string> run_job_command(const std::vector<std::string>& cmd, double total_duration,
                                         const RunHooks& hooks) {
  // Must outlive the run: ffmpeg may read its filter text from the folder that goes with this
  // object.
  const FilterScript script(cmd);
  const FfmpegRunResult run = run_ffmpeg_with_progress(script.command(), total_duration, hooks);
  if (run.exit_code < 0) throw std::runtime_error(abnormal_exit_text("ffmpeg", run.exit_code) + "\n" + summarize_ffmpeg_error(run.log));
  if (run.exit_code != 0) throw std::runtime_error(summarize_ffmpeg_error(run.log));
  std::vector<std::string> notes;
  for (const std::string& line : ffmpeg_error_lines(run.log)) {
    if (notes.size() == 4) break;  // the first few say what was met
    notes.push_back("FFmpeg 报告错误：" + line);
  }
  return notes;
}

std::vector<std::string> write_job_output(JobCommand& job, const SourceFacts& src, const PictureCut& picture,
                                          const std::string& out_path, const RunHooks& hooks) {
  const std::optional<OutputPlan> plan = planned_output(src, picture.kept);
  std::vector<std::string> notes = job_notes(src, job.video, job.carried);
  write_output(
      out_path,
      [&](const std::string& part_path) {
        // Changes the caller's job: running the same job again would name two outputs.
        job.args.push_back(tool_file_arg(part_path));
        const std::vector<std::string> met = run_job_command(job.args, src.duration, hooks);
        notes.insert(notes.end(), met.begin(), met.end());
      },
      plan ? &*plan : nullptr, hooks.cancel_event);
  return notes;
}

}  // namespace vidprune
