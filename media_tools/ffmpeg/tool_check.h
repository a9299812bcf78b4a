#pragma once
// The start-up check that the FFmpeg programs can be run.
#include <optional>
#include <string>

#include "media_tools/process/process.h"

namespace vidprune {

// Runs "ffmpeg -version", then (only when that succeeded) "ffprobe -version".
// Nothing when both exit with status 0; otherwise why not: "FFmpeg 不可用",
// "FFprobe 不可用", or the operating system's text when a tool cannot be
// started. The tools' output is ignored. With a token, a stop ends a check
// that hangs.
std::optional<std::string> check_tools(const CancelToken* cancel = nullptr);

}  // namespace vidprune
