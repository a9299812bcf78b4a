// vidprune-cli: the deletion jobs of the desktop program, for scripts.
//
//   vidprune-cli [--range START END]... [--frame TIME]... [--detect KINDS [--detect-only]] [--no-audio]
//                [--copy-audio] [--smart | --full] [--out DIR] VIDEO...
//
// Prints one line per video when it ends: path, action, detail and status,
// separated by tabs (tabs and line breaks escaped, see escape_column); a failed
// video's whole message also goes to standard error, and so does each part of
// a video that its output could not keep (a subtitle track, …). Exit status: 0 all
// done, 1 some video failed, 2 usage error or a run whose outputs would
// overwrite one of its videos or each other, 3 FFmpeg missing, 130 stopped.
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli_request.h"
#include "cli/console.h"
#include "cli/detect_step.h"
#include "cli/output_lines.h"
#include "cli/progress_bar.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/output/run_plan.h"
#include "edit_engine/video_sequence.h"
#include "media_tools/text/text.h"
#include "media_tools/ffmpeg/tool_check.h"

namespace vidprune {
namespace {

// Outputs go beside their video, into its folder exactly as named, unless
// --out names a folder (trimmed, as the desktop program trims a typed one);
// a bare file name lies in the current folder.
std::string out_dir_for(const CliRequest& request, const std::string& video) {
  if (request.out_dir) return trim_unicode_space(*request.out_dir);
  const std::string folder = folder_of(video);
  return folder.empty() ? "." : folder;
}

// The clash that forbids the run, if any: an output that is one of its
// videos, or one output of two videos.
std::optional<std::string> run_conflict(const CliRequest& request) {
  std::vector<RunVideo> videos;
  for (const std::string& video : request.videos) videos.push_back({video, out_dir_for(request, video)});
  // Findings may add either kind of rule, so the plan counts on both jobs then.
  const bool detect = !request.detect.empty();
  return find_run_conflict(plan_run(videos, detect || !request.ranges.empty(), detect || !request.frames.empty()));
}

// The status of a video in which detection found nothing and that had no
// rule of its own: nothing is written, and nothing failed.
constexpr const char* NOTHING_FOUND = "未检测到可删除的内容，未生成文件";

int run(const CliRequest& request, const CancelToken& stop, RunLines& lines) {
  ProgressBar bar(stderr_takes_escapes());

  bool any_failed = false;
  for (std::size_t i = 0; i < request.videos.size(); ++i) {
    const std::string& video = request.videos[i];
    const VideoSettings settings{out_dir_for(request, video), request.keep_audio, request.copy_audio, request.smart,
                                 request.smart_by_name ? SmartWhen::Possible : SmartWhen::Faster};
    FindingRules found;
    if (!request.detect.empty()) {
      lines.set_current(i, {"检测", "—", "检测中…", "检测中…"});
      auto outcome = detect_rules_for(video, request, stop, bar);
      if (const auto* row = std::get_if<RowTexts>(&outcome)) {
        lines.print(i, *row);
        any_failed = true;
        continue;
      }
      found = std::get<FindingRules>(std::move(outcome));
    }
    const std::vector<TimeRange> ranges = ranges_with(request.ranges, found);
    const std::vector<double> frames = frames_with(request.frames, found);
    if (ranges.empty() && frames.empty()) {  // detection found nothing to delete, and no rule was given
      lines.print(i, {"检测", "0处", NOTHING_FOUND, NOTHING_FOUND});
      continue;
    }
    const SequenceHost host{
        .take_settings = [&] { return settings; },
        .take_ranges = [&] { return ranges; },
        .take_frames = [&] { return frames; },
        .post_row = [&](const RowTexts& row) { lines.set_current(i, row); },
        .post_status = [](const RowTexts&) {},
        .report_progress = [&](double p, const std::string& label) { bar.show(p, label); },
        .reset_progress = [&](const std::string&) { bar.clear(); },
    };
    const RowTexts row = process_video(video, host, stop);
    bar.clear();
    const bool done = row.status.rfind(STATUS_DONE_PREFIX, 0) == 0;
    if (!done && row.status != STATUS_STOPPED) std::cerr << video << "：" << row.full_status << std::endl;
    for (const std::string& note : row.notes) std::cerr << video << "：" << note << std::endl;
    lines.print(i, row);
    any_failed = any_failed || !done;
  }
  if (stop.cancelled()) return 130;
  return any_failed ? 1 : 0;
}

}  // namespace
}  // namespace vidprune

int main(int argc, char** argv) {
  using namespace vidprune;
  std::vector<std::string> args = utf8_arguments(argc, argv);
  std::vector<char*> arg_ptrs;
  for (std::string& a : args) arg_ptrs.push_back(a.data());

  std::optional<CliRequest> request;
  try {
    request = parse_cli(static_cast<int>(arg_ptrs.size()), arg_ptrs.data());
  } catch (const UsageError& e) {
    std::cerr << e.what() << std::endl;
    return 2;
  }
  if (!request) return 0;  // help was shown
  if (const auto conflict = run_conflict(*request)) {
    std::cerr << *conflict << std::endl;
    return 2;
  }

  // Before any thread exists, so that every thread blocks the signals. Never
  // destroyed: a signal may still arrive while the process exits.
  auto& stop = *new CancelToken;
  auto& lines = *new RunLines(request->videos);
  // --detect-only prints findings, never a video's edit line.
  stop_on_interrupt(stop, [&lines, only = request->detect_only] {
    if (!only) lines.finish_stopped();
  });

  // --detect-only runs one ffmpeg per video and nothing else, so that
  // ffmpeg reports itself missing there instead of a check of its own.
  if (request->detect_only) return print_findings(*request, stop);
  // A check ended by a stop is no missing tool: the run reports the stop.
  const auto failure = check_tools(&stop);
  if (failure && !stop.cancelled()) {
    std::cerr << TOOLS_MISSING << "\n" << *failure << std::endl;
    return 3;
  }
  return run(*request, stop, lines);
}
