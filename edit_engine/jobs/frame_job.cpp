#include "edit_engine/jobs/frame_job.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "edit_engine/rules/frame_grid.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/output/output_writer.h"
#include "edit_engine/rules/time_text.h"
#include "media_tools/text/text.h"
#include "media_tools/ffmpeg/tool_path.h"

namespace vidprune {

std::vector<std::int64_t> frames_to_drop(std::span<const double> frame_secs, double duration, double fps) {
  // Instants at or within 1e-6 s of the end name no frame of the video.
  std::vector<std::int64_t> drop;
  for (double t : frame_secs)
    if (t >= 0 && t < duration - 0.000001) drop.push_back(sec_to_frame_idx(t, fps));
  std::sort(drop.begin(), drop.end());
  drop.erase(std::unique(drop.begin(), drop.end()), drop.end());
  return drop;
}

JobResult process_delete_frames(const std::string& src_path, std::span<const double> frame_secs,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks, bool copy_audio, const SourceFacts* facts) {
  const SourceFacts src = facts ? *facts : probe_source(src_path, hooks.cancel_event);

  // Frame n is shown from n / fps after the picture's start, which may lie
  // after the start of the file (a Matroska picture 21 ms after its
  // primed sound, a picture that starts after its sound).
  const double first = src.picture.start;
  std::vector<double> instants;
  for (double t : frame_secs) instants.push_back(t >= 0 ? std::max(t - first, 0.0) : t);
  const std::vector<std::int64_t> drop = frames_to_drop(instants, src.duration - first, src.fps);

  // Without a frame rate there is no grid to cut the sound along.
  const bool on_grid = has_frame_grid(src.fps);
  std::vector<FrameSpan> kept;
  if (on_grid) {
    kept = kept_spans_for_drops(drop, frame_count(picture_end(src) - first, src.fps));
    if (kept.empty()) throw std::runtime_error(NO_FRAME_LEFT);
  }
  const std::vector<SoundTrack> tracks = sound_tracks(src, keep_audio && !copy_audio && on_grid);

  const std::string vf = build_select_expr(drop) + ",setpts=N/(" + format_shortest(src.fps) + "*TB)" +
                         even_size_crop(src);
  const std::string out_path = map_output_path(src_path, out_root, FRAME_SUFFIX);
  const VideoEncoding video = video_encoding(src, out_path);

  std::vector<std::string> cmd = {"ffmpeg", "-y", "-i", tool_file_arg(src_path)};
  std::vector<std::string> sound_labels;
  if (!tracks.empty()) {
    // Each track cut where the kept frames lie on the file's timeline.
    const std::vector<TimeRange> cuts = sound_cuts_from_first_frame(span_times(kept, src.fps), src);
    std::string graph = "[0:v]" + vf + "[vout]";
    for (const SoundTrack& track : tracks) {
      graph += ";" + build_audio_concat(cuts, "", track);
      sound_labels.push_back(track.out_label());
    }
    cmd.insert(cmd.end(), {"-filter_complex", graph, "-map", "[vout]"});
  } else {
    // Copied unchanged: every sound track goes along as it is.
    if (keep_audio && src.sound.size() > 1) cmd.insert(cmd.end(), {"-map", "0:v:0", "-map", "0:a"});
    cmd.insert(cmd.end(), {"-vf", vf});
  }
  cmd.insert(cmd.end(), {"-r", format_fixed(src.fps, 6)});
  cmd.insert(cmd.end(), video.args.begin(), video.args.end());
  const CarriedStreams carried = carried_streams(src, sound_labels, out_path);
  if (tracks.empty()) {
    if (keep_audio) cmd.insert(cmd.end(), {"-c:a", "copy", "-shortest"});
    else cmd.push_back("-an");
  }
  cmd.insert(cmd.end(), carried.args.begin(), carried.args.end());
  if (sound_is_plain(tracks)) cmd.push_back("-shortest");
  write_output(out_path, [&](const std::string& part_path) {
    cmd.push_back(tool_file_arg(part_path));
    run_job_command(cmd, src.duration, hooks);
  });
  return {out_path, static_cast<std::int64_t>(drop.size()), src.fps, false, job_notes(video, carried)};
}

}  // namespace vidprune
