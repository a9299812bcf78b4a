#include "edit_engine/smart/smart_jobs.h"

#include <optional>

#include "edit_engine/rules/frame_grid.h"
#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/output_writer.h"
#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/jobs/stream_map.h"
#include "edit_engine/smart/smart_render.h"

namespace vidprune {
namespace {

struct Probed {
  SourceFacts facts;
  std::optional<SmartSource> smart;  // none: the full job
};

// The job's own probe (unless its facts came along), whose listing of the
// picture's packets is smart rendering's keyframe index. A source the job
// refuses fails here as it would in the full job. Smart rendering joins one
// sound track that starts with the picture, and carries nothing else: other
// sources take the full job, which keeps them. It cuts the frames of the
// source's timeline; an index that counts other frames is no index of them.
Probed probe_both(const std::string& src_path, bool keep_audio, const RunHooks& hooks,
                  const SourceFacts* facts = nullptr) {
  Probed probed;
  probed.facts = facts ? *facts : probe_source(src_path, hooks.cancel_event);
  probed.smart = examine_smart_source(src_path, probed.facts, hooks);
  const SourceFacts& f = probed.facts;
  const std::vector<SoundTrack> tracks = sound_tracks(f, keep_audio);
  const bool carried = (tracks.empty() || sound_is_plain(tracks)) && f.others.empty() && f.chapters.empty() &&
                       !f.has_file_tags && !f.picture.tagged && (tracks.empty() || !f.sound.front().tagged);
  if (!carried) probed.smart.reset();
  if (probed.smart && std::ssize(probed.smart->index.frame_pts) != f.frames.count()) probed.smart.reset();
  return probed;
}

// Whether the output gets sound: there is sound to keep.
bool with_sound(const Probed& src, bool keep_audio) { return keep_audio && src.facts.has_audio(); }

// Thrown out of the output writer when smart rendering declines, so that
// the writer leaves the final name alone.
struct Declined {};

// Smart rendering into out_path through the output writer, checked against
// the plan as the full job's output is; false when it declined, failed or
// its result is not what was planned, with nothing written.
bool written_smartly(const std::string& src_path, const Probed& src, std::span<const FrameSpan> kept,
                     bool keep_audio, const std::string& out_path, const RunHooks& hooks) {
  const std::optional<OutputPlan> plan = planned_output(src.facts, kept);
  try {
    write_output(out_path, [&](const std::string& part_path) {
      if (!smart_render(src_path, *src.smart, kept, keep_audio, part_path, hooks)) throw Declined{};
    }, plan ? &*plan : nullptr, hooks.cancel_event);
    return true;
  } catch (const Declined&) {
    return false;
  } catch (const OutputMismatch&) {
    return false;
  }
}

}  // namespace

JobResult smart_delete_ranges(const std::string& src_path, std::span<const TimeRange> ranges, bool keep_audio,
                              const std::string& out_root, const RunHooks& hooks, const SourceFacts* facts) {
  const Probed src = probe_both(src_path, keep_audio, hooks, facts);
  const RangeCut cut = cut_ranges(ranges, src.facts.duration);
  const std::string out_path = map_output_path(src_path, out_root, SEGMENT_SUFFIX);
  if (src.smart) {
    const std::vector<FrameSpan> kept = kept_spans_for_ranges(cut.cut, src.facts.frames);
    if (written_smartly(src_path, src, kept, with_sound(src, keep_audio), out_path, hooks))
      return {out_path, static_cast<std::int64_t>(cut.cut.size()), src.facts.fps, true, {}};
  }
  return process_delete_ranges(src_path, ranges, keep_audio, out_root, hooks, &src.facts);
}

JobResult smart_delete_frames(const std::string& src_path, std::span<const double> frame_secs, bool keep_audio,
                              const std::string& out_root, const RunHooks& hooks, bool copy_audio) {
  if (keep_audio && copy_audio) return process_delete_frames(src_path, frame_secs, keep_audio, out_root, hooks, true);
  const Probed src = probe_both(src_path, keep_audio, hooks);
  const std::vector<std::int64_t> drop = frames_named(frame_secs, src.facts.frames);
  const std::string out_path = map_output_path(src_path, out_root, FRAME_SUFFIX);
  if (src.smart) {
    const std::vector<FrameSpan> kept = kept_spans_for_drops(drop, src.facts.frames.count());
    if (written_smartly(src_path, src, kept, with_sound(src, keep_audio), out_path, hooks))
      return {out_path, static_cast<std::int64_t>(drop.size()), src.facts.fps, true, {}};
  }
  return process_delete_frames(src_path, frame_secs, keep_audio, out_root, hooks, copy_audio, &src.facts);
}

}  // namespace vidprune
