#include "edit_engine/jobs/segment_job.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "edit_engine/rules/frame_grid.h"
#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/output/output_writer.h"
#include "media_tools/text/text.h"
#include "media_tools/ffmpeg/tool_path.h"

namespace vidprune {

namespace {

// Past this many stretches, each group of them reads one window of the input
// (trimmed once and split), so that a frame meets a few dozen trims instead
// of one per stretch.
constexpr std::size_t group_size = 32;

// The input label of each stretch of one stream ('v' or 'a') and the graph
// parts that make those labels.
struct StretchInputs {
  std::string graph;
  std::vector<std::string> labels;
};

StretchInputs stretch_inputs(char stream, std::span<const TimeRange> segs) {
  const std::string s(1, stream);
  const std::string input = "[0:" + s + "]";
  StretchInputs in;
  if (segs.size() <= group_size) {
    in.labels.assign(segs.size(), input);
    return in;
  }
  const std::string a = stream == 'a' ? "a" : "";
  for (std::size_t g = 0; g < segs.size(); g += group_size) {
    const std::size_t k = std::min(group_size, segs.size() - g);
    in.graph += input + a + "trim=start=" + format_fixed(segs[g].start, 6) + ":end=" +
                format_fixed(segs[g + k - 1].end, 6) + "," + a + "split=" + std::to_string(k);
    for (std::size_t i = g; i < g + k; ++i) {
      in.labels.push_back("[" + s + "in" + std::to_string(i) + "]");
      in.graph += in.labels.back();
    }
    in.graph += ";";
  }
  return in;
}

// "[0:a]atrim=start=…:end=…,asetpts=PTS-STARTPTS[a3];" and its video twin.
std::string trim_part(const std::string& input, char stream, const TimeRange& seg, std::size_t i,
                      const std::string& more = "") {
  const std::string a = stream == 'a' ? "a" : "";
  return input + a + "trim=start=" + format_fixed(seg.start, 6) + ":end=" + format_fixed(seg.end, 6) + "," +
         a + "setpts=PTS-STARTPTS" + more + "[" + std::string(1, stream) + std::to_string(i) + "];";
}

}  // namespace

ConcatFilter build_concat_filter(std::span<const TimeRange> keep_segs, bool with_audio,
                                 const ConcatOptions& options) {
  const StretchInputs video = stretch_inputs('v', keep_segs);
  const StretchInputs audio = with_audio ? stretch_inputs('a', keep_segs) : StretchInputs{};
  std::string graph = video.graph + audio.graph;
  std::string labels;
  for (std::size_t i = 0; i < keep_segs.size(); ++i) {
    const std::string n = std::to_string(i);
    graph += trim_part(video.labels[i], 'v', keep_segs[i], i, options.stretch_filters);
    labels += "[v" + n + "]";
    if (with_audio) {
      graph += trim_part(audio.labels[i], 'a', keep_segs[i], i);
      labels += "[a" + n + "]";
    }
  }
  const std::string count = std::to_string(keep_segs.size());
  if (with_audio) {
    graph += labels + "concat=n=" + count + ":v=1:a=1[vout][aout]";
  } else {
    const std::string renumber =
        options.renumber_fps > 0 ? ",setpts=N/(" + format_shortest(options.renumber_fps) + "*TB)" : std::string();
    graph += labels + "concat=n=" + count + ":v=1:a=0" + renumber + "[vout]";
  }
  ConcatFilter filter{graph, "[vout]", std::nullopt};
  if (with_audio) filter.audio_label = "[aout]";
  return filter;
}

RangeCut cut_ranges(std::span<const TimeRange> ranges, double duration) {
  RangeCut r{normalize_ranges(ranges, duration), {}};
  if (r.cut.empty()) throw std::runtime_error("没有有效的删除区间。");
  r.keep = complement_ranges(r.cut, duration);
  if (r.keep.empty()) throw std::runtime_error("删除区间覆盖了整段视频。");
  return r;
}

std::string build_audio_concat(std::span<const TimeRange> keep_segs) {
  const StretchInputs audio = stretch_inputs('a', keep_segs);
  std::string graph = audio.graph;
  std::string labels;
  for (std::size_t i = 0; i < keep_segs.size(); ++i) {
    graph += trim_part(audio.labels[i], 'a', keep_segs[i], i);
    labels += "[a" + std::to_string(i) + "]";
  }
  return graph + labels + "concat=n=" + std::to_string(keep_segs.size()) + ":v=0:a=1[aout]";
}

JobResult process_delete_ranges(const std::string& src_path, std::span<const TimeRange> ranges,
                                bool keep_audio, const std::string& out_root,
                                const RunHooks& hooks, const SourceFacts* facts) {
  const SourceFacts src = facts ? *facts : probe_source(src_path, hooks.cancel_event);

  auto [cut, keep] = cut_ranges(ranges, src.duration);
  // Without a frame rate there is no grid; the cut points stay as given.
  bool one_frame_stretch = false;
  if (has_frame_grid(src.fps)) {
    const std::vector<FrameSpan> kept = kept_spans_for_ranges(cut, src.fps, frame_count(src.duration, src.fps));
    if (kept.empty()) throw std::runtime_error(NO_FRAME_LEFT);
    keep = span_times(kept, src.fps);
    for (const FrameSpan& s : kept) one_frame_stretch = one_frame_stretch || s.end - s.begin == 1;
  }

  const ConcatOptions options{even_size_crop(src),
                              !keep_audio && one_frame_stretch ? src.fps : 0.0};
  const ConcatFilter filter = build_concat_filter(keep, keep_audio, options);
  const std::string out_path = map_output_path(src_path, out_root, SEGMENT_SUFFIX);

  std::vector<std::string> cmd = {"ffmpeg",           "-y",     "-i",       tool_file_arg(src_path),
                                  "-filter_complex", filter.graph, "-map", filter.video_label,
                                  "-c:v",            src.encoder.encoder, "-pix_fmt",
                                  src.encoder.pix_fmt};
  if (keep_audio) {
    cmd.insert(cmd.end(), {"-map", *filter.audio_label});
    append_audio_encoder(cmd, out_path);
    cmd.push_back("-shortest");
  } else {
    cmd.push_back("-an");
  }
  write_output(out_path, [&](const std::string& part_path) {
    cmd.push_back(tool_file_arg(part_path));
    run_job_command(cmd, src.duration, hooks);
  });
  return {out_path, static_cast<std::int64_t>(cut.size()), src.fps};
}

}  // namespace vidprune
