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

  const std::vector<std::int64_t> drop = frames_named(frame_secs, src.frames);

  // Without a frame rate there is no grid to cut the sound along.
  const bool on_grid = src.frames.has_grid();
  std::vector<FrameSpan> kept;
  if (on_grid) {
    kept = kept_spans_for_drops(drop, src.frames.count());
    if (kept.empty()) throw std::runtime_error(NO_FRAME_LEFT);
  }
  const bool audio_in_step = keep_audio && !copy_audio && on_grid && src.has_audio;

  const std::string vf = build_select_expr(drop) + ",setpts=N/(" + format_shortest(src.fps) + "*TB)" +
                         even_size_crop(src);
  const std::string out_path = map_output_path(src_path, out_root, FRAME_SUFFIX);

  std::vector<std::string> cmd = {"ffmpeg", "-y", "-i", tool_file_arg(src_path)};
  if (audio_in_step) {
    const std::string graph = "[0:v]" + vf + "[vout];" + build_audio_concat(span_times(kept, src.frames));
    cmd.insert(cmd.end(), {"-filter_complex", graph, "-map", "[vout]"});
  } else {
    cmd.insert(cmd.end(), {"-vf", vf});
  }
  cmd.insert(cmd.end(), {"-r", format_fixed(src.fps, 6), "-c:v", src.encoder.encoder, "-pix_fmt",
                         src.encoder.pix_fmt});
  if (audio_in_step) {
    cmd.insert(cmd.end(), {"-map", "[aout]"});
    append_audio_encoder(cmd, out_path);
    cmd.push_back("-shortest");
  } else if (keep_audio) {
    cmd.insert(cmd.end(), {"-c:a", "copy", "-shortest"});
  } else {
    cmd.push_back("-an");
  }
  write_output(out_path, [&](const std::string& part_path) {
    cmd.push_back(tool_file_arg(part_path));
    run_job_command(cmd, src.duration, hooks);
  });
  return {out_path, static_cast<std::int64_t>(drop.size()), src.fps};
}

}  // namespace vidprune
