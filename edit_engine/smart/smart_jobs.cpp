#include "edit_engine/smart/smart_jobs.h"

#include <optional>

#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/jobs/stream_map.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/output_writer.h"
#include "edit_engine/rules/frame_grid.h"
#include "edit_engine/smart/smart_plan.h"
#include "edit_engine/smart/smart_render.h"
#include "media_tools/process/processors.h"

namespace vidprune {
namespace {

struct Probed {
  SourceFacts facts;
  SmartExamination smart;
};

// The job's own probe (unless its facts came along), whose listing of the
// picture's packets is smart rendering's keyframe index. A source the job
// refuses fails here as it would in the full job.
Probed probe_both(const std::string& src_path, const RunHooks& hooks, const SourceFacts* facts = nullptr) {
  Probed probed;
  probed.facts = facts ? *facts : probe_source(src_path, hooks.cancel_event);
  probed.smart = examine_smart_source(src_path, probed.facts, hooks);
  return probed;
}

// Thrown out of the output writer when smart rendering declines, so that
// the writer leaves the final name alone.
struct Declined {
  std::string why;
};

// Smart rendering into out_path through the output writer: "" when it
// wrote it, otherwise why it declined, failed or made what was not planned,
// with nothing written. Smart rendering checks its result against the plan
// the full job's output is checked against, in the same listing as its own
// check of the frames: the writer does not list it again.
// The parameter sets' checksum is read only now, the way chosen.
std::string render_smartly(const std::string& src_path, Probed& src, std::span<const FrameSpan> kept,
                           bool keep_audio, const std::string& out_path, const RunHooks& hooks, SmartWhen when) {
  if (!src.smart.source) return src.smart.declined;
  KeyframeIndex& index = src.smart.source->index;
  const RenderMachine machine{static_cast<std::int64_t>(src.facts.width) * src.facts.height, allowed_processors(),
                              src.facts.duration, static_cast<int>(sound_tracks(src.facts, keep_audio).size())};
  const PlanChoice choice = choose_plan(index, kept, machine, when == SmartWhen::Possible);
  if (!choice.plan) return choice.declined;
  index.extradata_hash = read_parameter_sets_hash(src_path, hooks.cancel_event);
  if (index.extradata_hash.empty()) return "视频流没有参数集";
  try {
    write_output(
        out_path,
        [&](const std::string& part_path) {
          std::string why =
              smart_render(src_path, src.facts, *src.smart.source, *choice.plan, kept, keep_audio, part_path, hooks);
          if (!why.empty()) throw Declined{std::move(why)};
        },
        nullptr, hooks.cancel_event);
    return "";
  } catch (const Declined& declined) {
    return declined.why;
  }
}

}  // namespace

JobResult smart_delete_ranges(const std::string& src_path, std::span<const TimeRange> ranges, bool keep_audio,
                              const std::string& out_root, const RunHooks& hooks, const SourceFacts* facts,
                              SmartWhen when) {
  Probed src = probe_both(src_path, hooks, facts);
  const RangeCut cut = cut_ranges(ranges, src.facts.duration);
  const std::string out_path = map_output_path(src_path, out_root, SEGMENT_SUFFIX);
  std::string declined = src.smart.declined;
  if (src.smart.source) {
    const std::vector<FrameSpan> kept = kept_spans_for_ranges(cut.cut, src.facts.frames);
    declined = render_smartly(src_path, src, kept, keep_audio, out_path, hooks, when);
    if (declined.empty()) return {out_path, static_cast<std::int64_t>(cut.cut.size()), src.facts.fps, true, {}};
  }
  JobResult full = process_delete_ranges(src_path, ranges, keep_audio, out_root, hooks, &src.facts);
  full.smart_declined = declined;
  return full;
}

JobResult smart_delete_frames(const std::string& src_path, std::span<const double> frame_secs, bool keep_audio,
                              const std::string& out_root, const RunHooks& hooks, bool copy_audio, SmartWhen when) {
  if (keep_audio && copy_audio) {
    JobResult full = process_delete_frames(src_path, frame_secs, keep_audio, out_root, hooks, true);
    full.smart_declined = "音频原样复制";
    return full;
  }
  Probed src = probe_both(src_path, hooks);
  const std::vector<std::int64_t> drop = frames_named(frame_secs, src.facts.frames);
  const std::string out_path = map_output_path(src_path, out_root, FRAME_SUFFIX);
  std::string declined = src.smart.declined;
  if (src.smart.source) {
    const std::vector<FrameSpan> kept = kept_spans_for_drops(drop, src.facts.frames.count());
    declined = render_smartly(src_path, src, kept, keep_audio, out_path, hooks, when);
    if (declined.empty()) return {out_path, static_cast<std::int64_t>(drop.size()), src.facts.fps, true, {}};
  }
  JobResult full = process_delete_frames(src_path, frame_secs, keep_audio, out_root, hooks, copy_audio, &src.facts);
  full.smart_declined = declined;
  return full;
}

}  // namespace vidprune
