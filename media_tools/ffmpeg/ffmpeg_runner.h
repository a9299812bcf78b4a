#pragma once
// Running one long ffmpeg job while reading its log for progress, with stop
// support, and reducing a failed run's log to a short summary.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media_tools/ffmpeg/log_lines.h"
#include "media_tools/process/process.h"

namespace vidprune {

using ProgressFn = std::function<void(double fraction)>;

// What a job hands on to the runner; every member may be absent.
struct RunHooks {
  ProgressFn on_progress;
  const CancelToken* cancel_event = nullptr;
};

struct FfmpegRunResult {
  int exit_code = 0;
  std::string log;  // UTF-8, "\n" line ends
};

// Runs ffmpeg with "-loglevel level+info -hide_banner -nostdin" added where the
// command lacks them, reading its log line by line: each "time=" becomes a
// progress call (time / total_duration, clamped to [0, 1], at most one per
// 0.08 s), and a stop of cancel_event stops ffmpeg (Process::stop), also
// one raised before the start. A run a stop reached returns STOPPED_EXIT
// with "\n用户已停止处理。" after the log and makes no final call; otherwise
// a final call gives 1.0 on exit status 0 and 0.0 on any other. Errors of
// the callback are ignored.
// Throws SpawnError when ffmpeg cannot be started (std::system_error on a
// failed pipe read, after ending ffmpeg).
FfmpegRunResult run_ffmpeg_with_progress(const std::vector<std::string>& cmd,
                                         double total_duration, const RunHooks& hooks = {});

// A few telling lines of an ffmpeg log (bytes), for an error message: at
// most eight, in log order, ffmpeg's own error lines ("[error]", "[fatal]",
// "[panic]" under "-loglevel level+…") before the latest lines that hold a
// key such as "error", "invalid" or "duration"; without any, the last ten
// lines. Level tags are left out of the lines shown.
std::string summarize_ffmpeg_error(std::string_view log_bytes);

// The account of a tool that did not exit by itself (a negative exit
// status): "ffmpeg 异常退出（信号 11）" for a POSIX signal, the crash's status
// in hex ("…（代码 0xC0000005）") on Windows, whose crash statuses read as
// negative. Its log then rarely says why.
std::string abnormal_exit_text(std::string_view tool, int exit_code);

// ffmpeg's own error lines of a log (bytes) ("[error]", "[fatal]",
// "[panic]" under "-loglevel level+…"), in log order, without their level
// tags: a run that exits normally may still have met damaged data.
std::vector<std::string> ffmpeg_error_lines(std::string_view log_bytes);

}  // namespace vidprune
