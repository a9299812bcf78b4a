#pragma once
// Media facts from ffprobe. Each call is one ffprobe run; failures throw
// std::runtime_error with a message for the user (ffprobe's own error text
// when it fails), or SpawnError when ffprobe cannot be started. A probe can
// hang (a file on an unreachable share): with a token, a stop ends it.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "media_tools/process/process.h"

namespace vidprune {

// ffprobe's JSON for the entries (for example "format=duration").
nlohmann::json ffprobe_json(const std::string& path, const std::string& entries, const CancelToken* cancel = nullptr);

// The container's duration in seconds.
double get_duration(const std::string& path, const CancelToken* cancel = nullptr);

// The average frame rate of the first video stream: 25.0 when there is no
// video stream or its rate text cannot be read, 0.0 for "0/0" or no rate.
double get_avg_fps(const std::string& path, const CancelToken* cancel = nullptr);

// The first video stream's codec name in lower case; "h264" without video.
std::string get_vcodec(const std::string& path, const CancelToken* cancel = nullptr);

struct EncoderChoice {
  std::string encoder;
  std::string pix_fmt;
  bool operator==(const EncoderChoice&) const = default;
};

// The encoder and pixel format that re-encode video of the given codec.
EncoderChoice choose_encoder(std::string_view codec_name);

}  // namespace vidprune
