#include "edit_engine/jobs/filter_graph.h"

#include <algorithm>
#include <vector>

#include "edit_engine/rules/frame_grid.h"
#include "media_tools/text/text.h"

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

// ffmpeg 5.1 parses a sum of at most 99 terms.
constexpr std::size_t flat_sum_limit = 99;
// Runs tested together in one leaf of the search tree.
constexpr std::size_t runs_per_leaf = 4;

std::string run_term(const FrameSpan& run) {
  if (run.end - run.begin == 1) return "eq(n\\," + std::to_string(run.begin) + ")";
  return "between(n\\," + std::to_string(run.begin) + "\\," + std::to_string(run.end - 1) + ")";
}

// 1 for a frame inside one of the runs, 0 otherwise.
std::string search_tree(std::span<const FrameSpan> runs) {
  if (runs.size() <= runs_per_leaf) {
    std::string sum;
    for (const FrameSpan& run : runs) {
      if (!sum.empty()) sum += '+';
      sum += run_term(run);
    }
    return sum;
  }
  const std::size_t mid = runs.size() / 2;
  return "if(lt(n\\," + std::to_string(runs[mid].begin) + ")\\," + search_tree(runs.first(mid)) + "\\," +
         search_tree(runs.subspan(mid)) + ")";
}

std::vector<FrameSpan> runs_of(std::span<const std::int64_t> indices) {
  std::vector<std::int64_t> sorted(indices.begin(), indices.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<FrameSpan> runs;
  for (std::int64_t i : sorted) {
    if (!runs.empty() && i <= runs.back().end) {
      runs.back().end = std::max(runs.back().end, i + 1);
    } else {
      runs.push_back({i, i + 1});
    }
  }
  return runs;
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

std::string build_audio_concat(std::span<const TimeRange> keep_segs, const std::string& joined_filters) {
  const StretchInputs audio = stretch_inputs('a', keep_segs);
  std::string graph = audio.graph;
  std::string labels;
  for (std::size_t i = 0; i < keep_segs.size(); ++i) {
    graph += trim_part(audio.labels[i], 'a', keep_segs[i], i);
    labels += "[a" + std::to_string(i) + "]";
  }
  return graph + labels + "concat=n=" + std::to_string(keep_segs.size()) + ":v=0:a=1" + joined_filters + "[aout]";
}

std::string build_select_expr(std::span<const std::int64_t> drop_indices) {
  if (drop_indices.empty()) return "select='1'";
  if (drop_indices.size() > flat_sum_limit) return "select='not(" + search_tree(runs_of(drop_indices)) + ")'";
  std::string terms;
  for (std::int64_t i : drop_indices) {
    if (!terms.empty()) terms += '+';
    terms += "eq(n\\," + std::to_string(i) + ")";
  }
  return "select='not(" + terms + ")'";
}

std::string build_pts_select(std::span<const PtsSpan> spans, std::int64_t rate_num, std::int64_t rate_den) {
  std::string terms;
  for (const PtsSpan& s : spans) {
    if (!terms.empty()) terms += '+';
    terms += "between(pts\\," + std::to_string(s.first) + "\\," + std::to_string(s.last) + ")";
  }
  return "select='" + terms + "',setpts=N*" + std::to_string(rate_den) + "/(" + std::to_string(rate_num) + "*TB)";
}

}  // namespace vidprune
