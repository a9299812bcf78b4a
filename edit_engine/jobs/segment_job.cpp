#include "edit_engine/jobs/segment_job.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "edit_engine/rules/frame_grid.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/jobs/stream_map.h"
#include "edit_engine/jobs/video_encoding.h"
#include "edit_engine/output/output_writer.h"
#include "media_tools/text/text.h"
#include "media_tools/ffmpeg/tool_path.h"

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
  std::vector<FrameSpan> kept;
  bool one_frame_stretch = false;
  if (src.frames.has_grid()) {
    kept = kept_spans_for_ranges(cut, src.frames);
    if (kept.empty()) throw std::runtime_error(NO_FRAME_LEFT);
    keep = span_times(kept, src.frames);
    for (const FrameSpan& s : kept) one_frame_stretch = one_frame_stretch || s.end - s.begin == 1;
  }

  const std::vector<SoundTrack> tracks = sound_tracks(src, keep_audio);
  const std::vector<TimeRange> sound_cuts = sound_cuts_by_time(keep, src);
  ConcatFilter filter;
  std::vector<std::string> timing;
  if (src.frames.evenly_spaced()) {
    const ConcatOptions options{even_size_crop(src), tracks.empty() && one_frame_stretch ? src.fps : 0.0, tracks,
                                sound_cuts};
    filter = build_concat_filter(keep, !tracks.empty(), options);
  } else {
    // Trim and concat would time each stretch's frames from an estimate of
    // their rate; these keep each frame's own duration.
    PictureAndSound graph =
        picture_and_sound("[0:v]" + timed_frames(kept, src) + even_size_crop(src) + "[vout]", sound_cuts, tracks);
    filter = {std::move(graph.graph), "[vout]", std::move(graph.sound_labels)};
    timing = own_frame_timing(src);
  }
  const std::string out_path = map_output_path(src_path, out_root, SEGMENT_SUFFIX);
  const VideoEncoding video = video_encoding(src, out_path);
  const SideFiles side = cut_side_files(src_path, src, keep, out_path, hooks.cancel_event);
  const CarriedStreams carried = carried_streams(src, filter.audio_labels, out_path, side);

  std::vector<std::string> cmd = {"ffmpeg", "-y", "-i", tool_file_arg(src_path)};
  add_side_inputs(cmd, side);
  cmd.insert(cmd.end(), {"-filter_complex", filter.graph, "-map", filter.video_label});
  cmd.insert(cmd.end(), video.args.begin(), video.args.end());
  cmd.insert(cmd.end(), timing.begin(), timing.end());
  if (tracks.empty()) cmd.push_back("-an");
  cmd.insert(cmd.end(), carried.args.begin(), carried.args.end());
  if (sound_is_plain(tracks)) add_output_end(cmd, side);
  const std::optional<OutputPlan> plan = planned_output(src, kept);
  std::vector<std::string> notes = job_notes(video, carried);
  write_output(out_path, [&](const std::string& part_path) {
    cmd.push_back(tool_file_arg(part_path));
    const std::vector<std::string> met = run_job_command(cmd, src.duration, hooks);
    notes.insert(notes.end(), met.begin(), met.end());
  }, plan ? &*plan : nullptr, hooks.cancel_event);
  return {out_path, static_cast<std::int64_t>(cut.size()), src.fps, false, notes};
}

}  // namespace vidprune
