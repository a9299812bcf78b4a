/*
 * Deletes single frames with one ffmpeg re-encode. The requested seconds become a sorted list of
 * distinct frame numbers, the list becomes a select filter, and the command gets its output path
 * only inside the callback given to write_output.
 */
#include "edit_engine/frame_job.h"

#include <algorithm>
#include <vector>

#include "edit_engine/job_steps.h"
#include "edit_engine/output_paths.h"
#include "edit_engine/output_writer.h"
#include "edit_engine/time_text.h"
#include "media_tools/text.h"

namespace vidprune {

// For drops 3 and 7 the sum is 1 on those two frames and 0 elsewhere; not() inverts it, so select
// passes the others.
std::string build_select_expr(std::span<const std::int64_t> drop_indices) {
  if (drop_indices.empty()) return "select='1'";
  std::string terms;
  for (std::int64_t i : drop_indices) {
    if (!terms.empty()) terms += '+';
    terms += "eq(n\\," + std::to_string(i) + ")";
  }
  return "select='not(" + terms + ")'";
}

JobResult process_delete_frames(const std::string& src_path, std::span<const double> frame_secs,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks) {
  const SourceFacts src = probe_source(src_path);

  // Instants at or within 1e-6 s of the end name no frame of the video.
  std::vector<std::int64_t> drop;
  for (double t : frame_secs)
    if (t >= 0 && t < src.duration - 0.000001) drop.push_back(sec_to_frame_idx(t, src.fps));
  // std::unique removes only adjacent equals, so the sort must come first. Two instants within one
  // frame then count once in the reported total.
  std::sort(drop.begin(), drop.end());
  drop.erase(std::unique(drop.begin(), drop.end()), drop.end());

  // N counts the frames that leave select, so the gaps close: at 25 fps, N = 10 lands at 0.4 s.
  const std::string vf = build_select_expr(drop) + ",setpts=N/(" + format_shortest(src.fps) + "*TB)";
  const std::string out_path = map_output_path(src_path, out_root, FRAME_SUFFIX);

  std::vector<std::string> cmd = {"ffmpeg", "-y",   "-i",   src_path, "-vf", vf, "-r",
                                  format_fixed(src.fps, 6), "-c:v", src.encoder.encoder,
                                  "-pix_fmt", src.encoder.pix_fmt};
  if (keep_audio) {
    cmd.insert(cmd.end(), {"-c:a", "copy", "-shortest"});
  } else {
    cmd.push_back("-an");
  }
  write_output(out_path, [&](const std::string& part_path) {
    // This extends the captured command, so the callback can serve one run only.
    cmd.push_back(part_path);
    run_job_command(cmd, src.duration, hooks);
  });
  return {out_path, static_cast<std::int64_t>(drop.size()), src.fps};
}

}  // namespace vidprune
