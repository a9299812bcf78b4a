#pragma once
// Running one long ffmpeg job while reading its log for progress, with stop
// support, and reducing a failed run's log to a short summary.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media_tools/process_registry.h"

namespace vidprune {

using StopFlag = std::atomic<bool>;
using ProgressFn = std::function<void(double fraction)>;

// What a job hands on to the runner; every member may be absent.
struct RunHooks {
  ProgressFn on_progress;
  const StopFlag* cancel_event = nullptr;
  ProcessRegistry* proc_registry = nullptr;
};

struct FfmpegRunResult {
  int exit_code = 0;
  std::string log;  // UTF-8, "\n" line ends
};

// Throws SpawnError only when ffmpeg cannot be started.
FfmpegRunResult run_ffmpeg_with_progress(const std::vector<std::string>& cmd,
                                         double total_duration, const RunHooks& hooks = {});

// The first "time=H:M:S[.f]" of the line in seconds.
std::optional<double> _parse_time_from_line(std::string_view line);

// A few telling lines of an ffmpeg log (bytes), for an error message.
std::string summarize_ffmpeg_error(std::string_view log_bytes);

}  // namespace vidprune
