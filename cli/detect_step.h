#pragma once
// Detection as a step of vidprune-cli's run: before a video's jobs, or
// instead of them with --detect-only.
#include <string>
#include <variant>
#include <vector>

#include "cli/cli_request.h"
#include "cli/progress_bar.h"
#include "edit_engine/detect/findings.h"
#include "edit_engine/video_sequence.h"
#include "media_tools/process/cancel_token.h"

namespace vidprune {

// The findings of the request's kinds in one video, the bar following the
// decode. Throws the detection's error (a stop's among them).
std::vector<Finding> detect_for_video(const std::string& video, const CliRequest& request, const CancelToken& stop,
                                      ProgressBar& bar);

// Detection before one video's jobs (--detect): the findings as rules, or,
// when detection failed or was stopped, the video's line to print (a
// failure's whole message then also goes to standard error).
std::variant<FindingRules, RowTexts> detect_rules_for(const std::string& video, const CliRequest& request,
                                                      const CancelToken& stop, ProgressBar& bar);

// The line a missing FFmpeg program is reported with; the reason follows.
inline constexpr const char* TOOLS_MISSING = "请先安装 FFmpeg/FFprobe 并加入系统 PATH。";

// --detect-only: every video's findings on standard output, the whole
// message of a video that failed on standard error. The exit status: 0, 1
// when a video failed, 3 when ffmpeg cannot be started (TOOLS_MISSING and
// the operating system's text on standard error), 130 after a stop.
int print_findings(const CliRequest& request, const CancelToken& stop);

// The rules of the request for one video with its findings added: ranges
// merged, frame instants ascending and distinct.
std::vector<TimeRange> ranges_with(const std::vector<TimeRange>& ranges, const FindingRules& found);
std::vector<double> frames_with(const std::vector<double>& frames, const FindingRules& found);

}  // namespace vidprune
