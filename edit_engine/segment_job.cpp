/*
 * Removes time ranges from a video in one ffmpeg run. The cleaned ranges are inverted into the
 * stretches to keep, and these become a filter graph whose output labels the command maps. The
 * checks for nothing to cut and nothing to keep come before the output is begun.
 */
#include "edit_engine/segment_job.h"

#include <stdexcept>
#include <vector>

#include "edit_engine/job_steps.h"
#include "edit_engine/output_paths.h"
#include "edit_engine/output_writer.h"
#include "media_tools/text.h"

namespace vidprune {

ConcatFilter build_concat_filter(std::span<const TimeRange> keep_segs, bool with_audio) {
  std::string graph;
  std::string labels;
  for (std::size_t i = 0; i < keep_segs.size(); ++i) {
    const std::string trim = "start=" + format_fixed(keep_segs[i].start, 6) +
                             ":end=" + format_fixed(keep_segs[i].end, 6);
    const std::string n = std::to_string(i);
    // trim leaves the timestamps as they were, so each stretch is moved back to 0 for concat to
    // join it to the one before.
    graph += "[0:v]trim=" + trim + ",setpts=PTS-STARTPTS[v" + n + "];";
    labels += "[v" + n + "]";
    // concat reads its inputs segment by segment, so with sound the labels must run
    // [v0][a0][v1][a1], not pictures first.
    if (with_audio) {
      graph += "[0:a]atrim=" + trim + ",asetpts=PTS-STARTPTS[a" + n + "];";
      labels += "[a" + n + "]";
    }
  }
  const std::string count = std::to_string(keep_segs.size());
  graph += labels + "concat=n=" + count + (with_audio ? ":v=1:a=1[vout][aout]" : ":v=1:a=0[vout]");
  ConcatFilter filter{graph, "[vout]", std::nullopt};
  if (with_audio) filter.audio_label = "[aout]";
  return filter;
}

JobResult process_delete_ranges(const std::string& src_path, std::span<const TimeRange> ranges,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks) {
  const SourceFacts src = probe_source(src_path);

  const std::vector<TimeRange> cut = normalize_ranges(ranges, src.duration);
  if (cut.empty()) throw std::runtime_error("没有有效的删除区间。");
  // Cutting 2-5 and 4-6 from 10 seconds merges to 2-6 and keeps 0-2 and 6-10; the result then
  // counts one range, not two.
  const std::vector<TimeRange> keep = complement_ranges(cut, src.duration);
  if (keep.empty()) throw std::runtime_error("删除区间覆盖了整段视频。");

  const ConcatFilter filter = build_concat_filter(keep, keep_audio);
  const std::string out_path = map_output_path(src_path, out_root, SEGMENT_SUFFIX);

  std::vector<std::string> cmd = {"ffmpeg",           "-y",     "-i",       src_path,
                                  "-filter_complex", filter.graph, "-map", filter.video_label,
                                  "-c:v",            src.encoder.encoder, "-pix_fmt",
                                  src.encoder.pix_fmt};
  if (keep_audio) {
    // The label is set here because the graph was built with the same keep_audio.
    cmd.insert(cmd.end(), {"-map", *filter.audio_label, "-c:a", "aac", "-b:a", "192k", "-shortest"});
  } else {
    cmd.push_back("-an");
  }
  write_output(out_path, [&](const std::string& part_path) {
    // The path goes last, since ffmpeg applies options to the output named after them. This
    // appends to the shared cmd, so it suits a single call.
    cmd.push_back(part_path);
    run_job_command(cmd, src.duration, hooks);
  });
  return {out_path, static_cast<std::int64_t>(cut.size()), src.fps};
}

}  // namespace vidprune
