/*
 * Runs detection on one video at a time and hands the findings on in two ways. detect_for_video
 * does the work for both: detect_rules_for turns its result into rules, or a failure into a table
 * row, while print_findings writes lines and sums failures up as an exit code. ranges_with and
 * frames_with then join found rules to the typed ones.
 */
#include "cli/detect_step.h"

#include <algorithm>
#include <iostream>

#include "cli/console.h"
#include "cli/detect_lines.h"
#include "edit_engine/detect/detect_run.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"

namespace vidprune {

std::vector<Finding> detect_for_video(const std::string& video, const CliRequest& request, const CancelToken& stop,
                                      ProgressBar& bar) {
  const RunHooks hooks{[&](double p) { bar.show(p, "检测中…" + format_fixed(p * 100.0, 1) + "%"); }, &stop};
  std::vector<Finding> found = detect_in_video({video, request.detect, DetectSettings{}}, hooks);
  // Reached only on success; when detection throws, the callers clear the bar before they print.
  bar.clear();
  return found;
}

std::variant<FindingRules, RowTexts> detect_rules_for(const std::string& video, const CliRequest& request,
                                                      const CancelToken& stop, ProgressBar& bar) {
  try {
    return rules_of(detect_for_video(video, request, stop, bar));
  } catch (const std::exception& e) {
    bar.clear();
    // A stop can surface as an exception too, so the token is asked before the error is reported
    // as a failure.
    if (stop.cancelled()) return RowTexts{"检测", "—", STATUS_STOPPED, STATUS_STOPPED};
    std::cerr << video << "：" << e.what() << std::endl;
    return RowTexts{"检测", "—", utf8_prefix(e.what(), 180), e.what()};
  }
}

int print_findings(const CliRequest& request, const CancelToken& stop) {
  ProgressBar bar(stderr_takes_escapes());
  bool any_failed = false;
  for (const std::string& video : request.videos) {
    if (stop.cancelled()) break;
    try {
      // Detection of the whole video finishes before its first line is printed, so a video whose
      // detection fails leaves no partial output.
      for (const Finding& f : detect_for_video(video, request, stop, bar)) std::cout << finding_line(video, f);
      std::cout.flush();
    } catch (const SpawnError& e) {
      bar.clear();
      std::cerr << TOOLS_MISSING << "\n" << e.what() << std::endl;
      return 3;
    } catch (const std::exception& e) {
      bar.clear();
      if (stop.cancelled()) break;
      std::cerr << video << "：" << e.what() << std::endl;
      any_failed = true;
    }
  }
  // A stop outranks earlier failures in the exit status.
  if (stop.cancelled()) return 130;
  return any_failed ? 1 : 0;
}

std::vector<TimeRange> ranges_with(const std::vector<TimeRange>& ranges, const FindingRules& found) {
  std::vector<TimeRange> all = ranges;
  all.insert(all.end(), found.ranges.begin(), found.ranges.end());
  // Normalised again because found ranges may overlap typed ones.
  return normalize_ranges(all, NO_DURATION_BOUND);
}

std::vector<double> frames_with(const std::vector<double>& frames, const FindingRules& found) {
  std::vector<double> all = frames;
  all.insert(all.end(), found.frames.begin(), found.frames.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

}  // namespace vidprune
