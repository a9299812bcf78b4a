/*
 * Deletes time ranges or single frames from a video, by smart rendering first and by the full job
 * when that gives no result. Both entry points probe the source, work out the cut and wrap it in a
 * callback, because the kept frame spans depend on the keyframe index, which smart_render reads
 * later. A refusal leaves the output writer as an exception and comes back as false, which starts
 * the full job.
 */
#include "edit_engine/smart_jobs.h"

#include "edit_engine/frame_grid.h"
#include "edit_engine/frame_job.h"
#include "edit_engine/job_steps.h"
#include "edit_engine/output_paths.h"
#include "edit_engine/output_writer.h"
#include "edit_engine/segment_job.h"
#include "edit_engine/smart_render.h"

namespace vidprune {
namespace {

double frame_rate(const KeyframeIndex& index) {
  return static_cast<double>(index.rate_num) / static_cast<double>(index.rate_den);
}

// Thrown out of the output writer when smart rendering declines, so that
// the writer leaves the final name alone.
struct Declined {};

// Smart rendering into out_path through the output writer; false when it
// declined or failed, with nothing written.
bool written_smartly(const std::string& src_path, const KeptFrames& kept, bool keep_audio,
                     const std::string& out_path, const RunHooks& hooks) {
  // Only the refusal is caught. A stop or a tool that cannot be started passes through, so that a
  // cancelled job does not go on to the full re-encode.
  try {
    write_output(out_path, [&](const std::string& part_path) {
      if (!smart_render(src_path, kept, keep_audio, part_path, hooks)) throw Declined{};
    });
    return true;
  } catch (const Declined&) {
    return false;
  }
}

}  // namespace

JobResult smart_delete_ranges(const std::string& src_path, std::span<const TimeRange> ranges, bool keep_audio,
                              const std::string& out_root, const RunHooks& hooks) {
  const SourceFacts src = probe_source(src_path, hooks);
  const RangeCut cut = cut_ranges(ranges, src.duration);
  const std::string out_path = map_output_path(src_path, out_root, SEGMENT_SUFFIX);
  const auto kept = [&](const KeyframeIndex& index) {
    return kept_spans_for_ranges(cut.cut, frame_rate(index), std::ssize(index.frame_pts));
  };
  if (written_smartly(src_path, kept, keep_audio, out_path, hooks))
    return {out_path, static_cast<std::int64_t>(cut.cut.size()), src.fps, true};
  // The full job gets the original request, not the cut worked out above.
  return process_delete_ranges(src_path, ranges, keep_audio, out_root, hooks);
}

JobResult smart_delete_frames(const std::string& src_path, std::span<const double> frame_secs, bool keep_audio,
                              const std::string& out_root, const RunHooks& hooks, bool copy_audio) {
  // Smart rendering encodes the kept sound as AAC, so a request to copy it goes straight to the
  // full job. Without sound to keep, copy_audio does not matter here.
  if (keep_audio && copy_audio) return process_delete_frames(src_path, frame_secs, keep_audio, out_root, hooks, true);
  const SourceFacts src = probe_source(src_path, hooks);
  const std::vector<std::int64_t> drop = frames_to_drop(frame_secs, src.duration, src.fps);
  const std::string out_path = map_output_path(src_path, out_root, FRAME_SUFFIX);
  const auto kept = [&](const KeyframeIndex& index) { return kept_spans_for_drops(drop, std::ssize(index.frame_pts)); };
  if (written_smartly(src_path, kept, keep_audio, out_path, hooks))
    return {out_path, static_cast<std::int64_t>(drop.size()), src.fps, true};
  return process_delete_frames(src_path, frame_secs, keep_audio, out_root, hooks, copy_audio);
}

}  // namespace vidprune
