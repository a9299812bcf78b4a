#include "edit_engine/jobs/frame_job.h"

#include <stdexcept>
#include <vector>

#include "edit_engine/rules/frame_grid.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/output/output_writer.h"
#include "media_tools/text/text.h"
#include "media_tools/ffmpeg/tool_path.h"

namespace vidprune {

JobResult process_delete_frames(const std::string& src_path, std::span<const double> frame_secs,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks, bool copy_audio, const SourceFacts* facts) {
  const SourceFacts src = facts ? *facts : probe_source(src_path, hooks.cancel_event);

  // The timeline puts frame 0 where the picture starts, which may lie after
  // the start of the file (a Matroska picture 21 ms after its primed sound,
  // a picture that starts after its sound).
  const std::vector<std::int64_t> drop = frames_named(frame_secs, src.frames);

  // Without a frame rate there is no grid to cut the sound along.
  const bool on_grid = src.frames.has_grid();
  std::vector<FrameSpan> kept;
  if (on_grid) {
    kept = kept_spans_for_drops(drop, src.frames.count());
    if (kept.empty()) throw std::runtime_error(NO_FRAME_LEFT);
  }
  const std::vector<SoundTrack> tracks = sound_tracks(src, keep_audio && !copy_audio && on_grid);

  // Evenly spaced frames are renumbered at the rate; others keep their own
  // durations.
  const bool even = src.frames.evenly_spaced();
  const std::string vf = (even ? build_select_expr(drop) + ",setpts=N/(" + format_shortest(src.fps) + "*TB)"
                               : timed_frames(kept, src)) +
                         even_size_crop(src);
  const std::string out_path = map_output_path(src_path, out_root, FRAME_SUFFIX);
  const VideoEncoding video = video_encoding(src, out_path);

  // Subtitles and chapters go with the kept frames.
  const SideFiles side = cut_side_files(src_path, src, span_times(kept, src.frames), out_path, hooks.cancel_event);

  std::vector<std::string> cmd = {"ffmpeg", "-y", "-i", tool_file_arg(src_path)};
  add_side_inputs(cmd, side);
  std::vector<std::string> sound_labels;
  if (!tracks.empty()) {
    // Each track cut where the kept frames lie on the file's timeline.
    const std::vector<TimeRange> cuts = sound_cuts_by_time(span_times(kept, src.frames), src);
    PictureAndSound graph = picture_and_sound("[0:v]" + vf + "[vout]", cuts, tracks);
    sound_labels = std::move(graph.sound_labels);
    cmd.insert(cmd.end(), {"-filter_complex", graph.graph, "-map", "[vout]"});
  } else {
    // Copied unchanged: every sound track goes along as it is. A map of the
    // other streams (carried_streams) ends ffmpeg's own choice of streams.
    if ((keep_audio && src.sound.size() > 1) || !src.others.empty()) {
      cmd.insert(cmd.end(), {"-map", "0:v:0"});
      if (keep_audio && src.has_audio()) cmd.insert(cmd.end(), {"-map", "0:a"});
    }
    cmd.insert(cmd.end(), {"-vf", vf});
  }
  const std::vector<std::string> timing = even ? std::vector<std::string>{"-r", format_fixed(src.fps, 6)}
                                               : own_frame_timing(src);
  cmd.insert(cmd.end(), timing.begin(), timing.end());
  cmd.insert(cmd.end(), video.args.begin(), video.args.end());
  const CarriedStreams carried = carried_streams(src, sound_labels, out_path, side);
  if (tracks.empty()) {
    if (keep_audio) {
      cmd.insert(cmd.end(), {"-c:a", "copy"});
      add_output_end(cmd, side);
    } else {
      cmd.push_back("-an");
    }
  }
  cmd.insert(cmd.end(), carried.args.begin(), carried.args.end());
  if (sound_is_plain(tracks)) add_output_end(cmd, side);
  const std::optional<OutputPlan> plan = planned_output(src, kept);
  std::vector<std::string> notes = job_notes(video, carried);
  write_output(out_path, [&](const std::string& part_path) {
    cmd.push_back(tool_file_arg(part_path));
    const std::vector<std::string> met = run_job_command(cmd, src.duration, hooks);
    notes.insert(notes.end(), met.begin(), met.end());
  }, plan ? &*plan : nullptr, hooks.cancel_event);
  return {out_path, static_cast<std::int64_t>(drop.size()), src.fps, false, notes};
}

}  // namespace vidprune
