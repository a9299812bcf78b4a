/*
 * Reduces one ffprobe listing to a sound flag and the first video stream's size, from which the
 * crop text is built.
 */
#include "edit_engine/jobs/source_streams.h"

#include "media_tools/ffmpeg/probe.h"

namespace vidprune {

SourceStreams probe_streams(const std::string& path, const CancelToken* cancel) {
  const nlohmann::json probe = ffprobe_json(path, "stream=codec_type,width,height", cancel);
  SourceStreams streams;
  bool seen_video = false;
  for (const auto& s : probe.value("streams", nlohmann::json::array())) {
    const std::string type = s.value("codec_type", std::string());
    if (type == "audio") streams.has_audio = true;
    // Later video streams must not replace the first one's size.
    if (type == "video" && !seen_video) {
      seen_video = true;
      streams.width = s.value("width", 0);
      streams.height = s.value("height", 0);
    }
  }
  return streams;
}

std::string even_size_crop(const SourceStreams& streams) {
  // Rounding down turns 1279x719 into 1278:718; a size of 1 would become 0, so it gets no crop.
  if (streams.width <= 1 || streams.height <= 1 || (streams.width % 2 == 0 && streams.height % 2 == 0))
    return "";
  return ",crop=" + std::to_string(streams.width / 2 * 2) + ":" + std::to_string(streams.height / 2 * 2) +
         ":0:0";
}

}  // namespace vidprune
