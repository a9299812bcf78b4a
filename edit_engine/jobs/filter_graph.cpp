#include "edit_engine/jobs/filter_graph.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "edit_engine/rules/frame_grid.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// Past this many stretches, each group of them reads one window of the input
// (trimmed once and split), so that a frame meets a few dozen trims instead
// of one per stretch.
constexpr std::size_t group_size = 32;

// The input label of each stretch of one stream and the graph parts that
// make those labels. `stream` is the stream ("[0:v]", "[0:a:1]"), `name` the
// stem of the labels made here ("v", "a", "a1_"), `shared` the filters the
// stream passes through once before any stretch reads it ("" for none).
struct StretchInputs {
  std::string graph;
  std::vector<std::string> labels;
};

StretchInputs stretch_inputs(const std::string& stream, bool audio, const std::string& name,
                             std::span<const TimeRange> segs, const std::string& shared = "") {
  const std::string a = audio ? "a" : "";
  const bool grouped = segs.size() > group_size;
  const std::size_t readers = grouped ? (segs.size() + group_size - 1) / group_size : segs.size();
  StretchInputs in;
  // Where each reader (a stretch, or a group of them) reads the stream.
  std::vector<std::string> from(readers, stream + (shared.empty() ? "" : shared + ","));
  if (!shared.empty() && readers > 1) {
    in.graph = stream + shared + "," + a + "split=" + std::to_string(readers);
    for (std::size_t r = 0; r < readers; ++r) {
      from[r] = "[" + name + "src" + std::to_string(r) + "]";
      in.graph += from[r];
    }
    in.graph += ";";
  }
  if (!grouped) {
    in.labels = std::move(from);
    return in;
  }
  for (std::size_t g = 0; g < segs.size(); g += group_size) {
    const std::size_t k = std::min(group_size, segs.size() - g);
    in.graph += from[g / group_size] + a + "trim=start=" + format_fixed(segs[g].start, 6) + ":end=" +
                format_fixed(segs[g + k - 1].end, 6) + "," + a + "split=" + std::to_string(k);
    for (std::size_t i = g; i < g + k; ++i) {
      in.labels.push_back("[" + name + "in" + std::to_string(i) + "]");
      in.graph += in.labels.back();
    }
    in.graph += ";";
  }
  return in;
}

// "[0:v]trim=start=…:end=…,setpts=PTS-STARTPTS[v3];"
std::string video_trim(const std::string& input, const TimeRange& seg, std::size_t i, const std::string& more) {
  return input + "trim=start=" + format_fixed(seg.start, 6) + ":end=" + format_fixed(seg.end, 6) +
         ",setpts=PTS-STARTPTS" + more + "[v" + std::to_string(i) + "];";
}

// The stem of a track's stretch labels: "a" for the first, "a1_"… after it.
std::string sound_stem(const SoundTrack& track) {
  return track.number > 0 ? "a" + std::to_string(track.number) + "_" : "a";
}

// The stretches of a track, each read from the track laid once on the
// file's timeline, so that every stretch cut from it lasts as long as the
// picture's stretch (even one that lies wholly before the sound begins or
// inside a hole).
StretchInputs sound_inputs(const SoundTrack& track, std::span<const TimeRange> segs) {
  const std::string stream = track.number < 0 ? "[0:a]" : "[0:a:" + std::to_string(track.number) + "]";
  return stretch_inputs(stream, true, sound_stem(track), segs, SOUND_BY_TIMESTAMPS);
}

// "[0:a]atrim=start=…:end=…,asetpts=PTS-STARTPTS[a3];"
std::string sound_trim(const std::string& input, const SoundTrack& track, const TimeRange& seg, std::size_t i) {
  return input + "atrim=start=" + format_fixed(seg.start, 6) + ":end=" + format_fixed(seg.end, 6) +
         ",asetpts=PTS-STARTPTS[" + sound_stem(track) + std::to_string(i) + "];";
}

// Each stretch of one track cut, and the labels of the cut stretches.
std::pair<std::string, std::vector<std::string>> sound_stretches(std::span<const TimeRange> segs,
                                                                  const SoundTrack& track) {
  const StretchInputs in = sound_inputs(track, segs);
  std::string graph = in.graph;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    graph += sound_trim(in.labels[i], track, segs[i], i);
    labels.push_back("[" + sound_stem(track) + std::to_string(i) + "]");
  }
  return {graph, labels};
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

// A step function of `var` as a balanced tree of if(lt(…)): values[0]
// below bounds[0], values[k] from bounds[k-1] on, below bounds[k].
std::string steps(const std::string& var, std::span<const double> bounds, std::span<const std::string> values) {
  if (bounds.empty()) return values.front();
  const std::size_t mid = bounds.size() / 2;
  return "if(lt(" + var + "\\," + format_fixed(bounds[mid], 9) + ")\\," +
         steps(var, bounds.first(mid), values.first(mid + 1)) + "\\," +
         steps(var, bounds.subspan(mid + 1), values.subspan(mid + 1)) + ")";
}

}  // namespace

std::string SoundTrack::out_label() const {
  return number > 0 ? "[aout" + std::to_string(number) + "]" : "[aout]";
}

ConcatFilter build_concat_filter(std::span<const TimeRange> keep_segs, bool with_audio,
                                 const ConcatOptions& options) {
  const std::vector<SoundTrack> tracks = with_audio ? options.sound : std::vector<SoundTrack>{};
  const std::span<const TimeRange> sound_segs = options.sound_segs.empty() ? keep_segs : options.sound_segs;
  const StretchInputs video = stretch_inputs("[0:v]", false, "v", keep_segs);
  std::string graph = video.graph;
  std::vector<StretchInputs> sound;
  for (const SoundTrack& track : tracks) {
    sound.push_back(sound_inputs(track, sound_segs));
    graph += sound.back().graph;
  }
  // Each stretch's picture, then its sound in every track.
  std::string labels;
  for (std::size_t i = 0; i < keep_segs.size(); ++i) {
    graph += video_trim(video.labels[i], keep_segs[i], i, options.stretch_filters);
    labels += "[v" + std::to_string(i) + "]";
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      graph += sound_trim(sound[t].labels[i], tracks[t], sound_segs[i], i);
      labels += "[" + sound_stem(tracks[t]) + std::to_string(i) + "]";
    }
  }
  ConcatFilter filter{graph + labels, "[vout]", {}};
  const std::string count = std::to_string(keep_segs.size());
  if (!tracks.empty()) {
    std::string outs;
    for (const SoundTrack& track : tracks) {
      filter.audio_labels.push_back(track.out_label());
      outs += track.out_label();
    }
    filter.graph += "concat=n=" + count + ":v=1:a=" + std::to_string(tracks.size()) + "[vout]" + outs;
  } else {
    const std::string renumber =
        options.renumber_fps > 0 ? ",setpts=N/(" + format_shortest(options.renumber_fps) + "*TB)" : std::string();
    filter.graph += "concat=n=" + count + ":v=1:a=0" + renumber + options.joined_filters + "[vout]";
  }
  return filter;
}

std::string build_audio_concat(std::span<const TimeRange> keep_segs, const std::string& joined_filters,
                               const SoundTrack& track) {
  auto [graph, labels] = sound_stretches(keep_segs, track);
  for (const std::string& label : labels) graph += label;
  return graph + "concat=n=" + std::to_string(keep_segs.size()) + ":v=0:a=1" + joined_filters + track.out_label();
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

std::string build_timed_select(std::span<const FrameSpan> kept, const FrameTimeline& frames, double tick) {
  // Where frame i's time range begins: halfway from the frame before, the
  // instant that shows it and no other.
  const auto from = [&frames](std::int64_t i) { return frames.picture_instant(i); };
  std::vector<double> bounds;  // select: 1 in the kept spans, 0 between them
  std::vector<std::string> taken;
  std::vector<double> span_bounds;  // setpts: a shift per kept span
  std::vector<std::string> shifts;
  std::string now = "0";
  double out = 0.0;  // where the span starts in the output
  for (const FrameSpan& s : kept) {
    if (s.begin > 0) {
      bounds.push_back(from(s.begin));
      taken.push_back(now);
    }
    now = "1";
    if (s.end < frames.count()) {
      bounds.push_back(from(s.end));
      taken.push_back(now);
      now = "0";
    }
    if (!shifts.empty()) span_bounds.push_back(from(s.begin));
    shifts.push_back(std::to_string(std::llround((frames.start(s.begin) - out) / tick)));
    out += frames.start(s.end) - frames.start(s.begin);
  }
  taken.push_back(now);
  return "select='" + steps("t", bounds, taken) + "',setpts='PTS-" + steps("T", span_bounds, shifts) + "'";
}

}  // namespace vidprune
