/*
 * Takes time ranges to a written file without them. The ranges are cleaned and turned into
 * stretches to keep, which are replaced by the times of whole frames where there is a grid. The
 * side files are cut next, since the command names them as inputs, and both are built from the
 * same picture and sound choice.
 */
#include "edit_engine/jobs/segment_job.h"

#include <stdexcept>
#include <vector>

#include "edit_engine/jobs/job_command.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/rules/frame_grid.h"

namespace vidprune {

RangeCut cut_ranges(std::span<const TimeRange> ranges, double duration) {
  RangeCut r{normalize_ranges(ranges, duration), {}};
  if (r.cut.empty()) throw std::runtime_error("没有有效的删除区间。");
  r.keep = complement_ranges(r.cut, duration);
  if (r.keep.empty()) throw std::runtime_error("删除区间覆盖了整段视频。");
  return r;
}

JobResult process_delete_ranges(const std::string& src_path, std::span<const TimeRange> ranges,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks, const SourceFacts* facts) {
  const SourceFacts src = facts ? *facts : probe_source(src_path, hooks.cancel_event);

  auto [cut, keep] = cut_ranges(ranges, src.duration);
  // Without a frame rate there is no grid; the cut points stay as given.
  PictureCut picture{{}, keep, false, {}};
  if (src.frames.has_grid()) {
    picture.kept = kept_spans_for_ranges(cut, src.frames);
    // Time can be left without a frame: at 25 fps, cutting 0 to 9.97 s of a 10 s video passes
    // cut_ranges, but the last frame starts at 9.96 s and goes too.
    if (picture.kept.empty()) throw std::runtime_error(NO_FRAME_LEFT);
    picture.stretches = span_times(picture.kept, src.frames);
  }
  const SoundChoice sound = keep_audio ? SoundChoice::Cut : SoundChoice::Dropped;
  const std::string out_path = map_output_path(src_path, out_root, SEGMENT_SUFFIX);
  // Owns the scratch folder, so it has to live until write_job_output returns.
  const SideFiles side =
      cut_side_files(src_path, src, output_stretches(src, picture, sound), out_path, hooks.cancel_event);
  JobCommand job = job_command(src_path, src, picture, sound, out_path, side);
  return {out_path, static_cast<std::int64_t>(cut.size()), src.fps, false,
          write_job_output(job, src, picture, out_path, hooks)};
}

}  // namespace vidprune
