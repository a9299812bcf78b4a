#include "edit_engine/jobs/frame_job.h"

#include <stdexcept>
#include <vector>

#include "edit_engine/jobs/job_command.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/rules/frame_grid.h"

namespace vidprune {

JobResult process_delete_frames(const std::string& src_path, std::span<const double> frame_secs,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks, bool copy_audio, const SourceFacts* facts) {
  const SourceFacts src = facts ? *facts : probe_source(src_path, hooks.cancel_event);

  // The timeline puts frame 0 where the picture starts, which may lie after
  // the start of the file (a Matroska picture 21 ms after its primed sound,
  // a picture that starts after its sound).
  PictureCut picture{{}, {}, true, frames_named(frame_secs, src.frames)};
  // Without a frame rate there is no grid to cut the sound along: it is
  // copied.
  const bool on_grid = src.frames.has_grid();
  if (on_grid) {
    picture.kept = kept_spans_for_drops(picture.dropped, src.frames.count());
    if (picture.kept.empty()) throw std::runtime_error(NO_FRAME_LEFT);
    picture.stretches = span_times(picture.kept, src.frames);
  }
  const SoundChoice sound = !keep_audio                                         ? SoundChoice::Dropped
                            : copy_audio || !on_grid || !src.has_audio() ? SoundChoice::Copied
                                                                                : SoundChoice::Cut;
  const std::string out_path = map_output_path(src_path, out_root, FRAME_SUFFIX);
  // Subtitles and chapters go with the kept frames.
  const SideFiles side =
      cut_side_files(src_path, src, output_stretches(src, picture, sound), out_path, hooks.cancel_event);
  JobCommand job = job_command(src_path, src, picture, sound, out_path, side);
  return {out_path, static_cast<std::int64_t>(picture.dropped.size()), src.fps, false,
          write_job_output(job, src, picture, out_path, hooks)};
}

}  // namespace vidprune
