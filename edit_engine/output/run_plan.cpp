/*
 * Computes the output paths of a run without creating anything, then looks for clashes among them.
 * Paths are compared in the form comparable_path gives them, so two spellings of one file meet
 * under one map key. The maps also point to the paths as they were given, and the messages show
 * those.
 */
#include "edit_engine/output/run_plan.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "edit_engine/output/output_paths.h"
#include "media_tools/process/platform.h"
#include "media_tools/text/text.h"

namespace vidprune {

std::vector<PlannedVideo> plan_run(std::span<const RunVideo> videos, bool has_ranges,
                                   bool has_frames) {
  std::vector<PlannedVideo> plan;
  for (const RunVideo& video : videos) {
    PlannedVideo planned{video.source, {}};
    if (!video.out_dir.empty()) {
      std::string source = video.source;
      if (has_ranges) {
        // source now names this output, so with both jobs a.mp4 ends as a_删时间段_删单帧.mp4.
        source = output_path_for(source, video.out_dir, SEGMENT_SUFFIX);
        planned.outputs.push_back(source);
      }
      if (has_frames) planned.outputs.push_back(output_path_for(source, video.out_dir, FRAME_SUFFIX));
    }
    plan.push_back(std::move(planned));
  }
  return plan;
}

std::optional<std::string> find_run_conflict(std::span<const PlannedVideo> plan) {
  std::map<std::string, const std::string*> inputs;
  // All inputs are gathered before an output is checked, so that one which hits a later video's
  // source is found too.
  for (const PlannedVideo& video : plan) inputs.emplace(comparable_path(video.source), &video.source);

  // Points into the plan, which outlives the map.
  struct Writer {
    const std::string* source;
    const std::string* output;
  };
  std::map<std::string, Writer> outputs;
  for (const PlannedVideo& video : plan) {
    for (const std::string& output : video.outputs) {
      const std::string key = comparable_path(output);
      if (const auto input = inputs.find(key); input != inputs.end())
        return "“" + video.source + "”的输出文件“" + output + "”就是本次要处理的视频“" +
               *input->second + "”，处理会覆盖它。请换一个输出目录。";
      // When the key is taken, emplace changes nothing and returns the entry already there, which
      // names the earlier video.
      const auto [earlier, added] = outputs.emplace(key, Writer{&video.source, &output});
      if (!added)
        return "“" + *earlier->second.source + "”和“" + video.source + "”会写入同一个输出文件“" +
               *earlier->second.output + "”。请分开处理或换一个输出目录。";
    }
  }
  return std::nullopt;
}

std::string comparable_path(std::string_view path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(native_path(path), ec);
  if (ec) p = native_path(path);
  fs::path resolved = fs::weakly_canonical(p, ec);
  // If links cannot be resolved, "." and ".." are still removed by text alone, so there is a key
  // to compare.
  if (ec) resolved = p.lexically_normal();
  const std::string text = utf8_path(resolved);
  return WIN ? utf8_lower(text) : text;
}

}  // namespace vidprune
