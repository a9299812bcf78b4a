/*
 * Tries both tools in turn and reduces the outcome to nothing or one message.
 */
#include "media_tools/ffmpeg/tool_check.h"

#include "media_tools/process/process.h"

namespace vidprune {

std::optional<std::string> check_tools(const CancelToken* cancel) {
  // A failed start throws rather than giving an exit status.
  try {
    if (run_cmd({"ffmpeg", "-version"}, cancel).exit_code != 0) return "FFmpeg 不可用";
    if (run_cmd({"ffprobe", "-version"}, cancel).exit_code != 0) return "FFprobe 不可用";
  } catch (const SpawnError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace vidprune
