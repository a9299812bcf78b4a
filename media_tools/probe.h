#pragma once
// Media facts from ffprobe. Each call is one ffprobe run; failures throw
// std::runtime_error with a message for the user.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace vidprune {

nlohmann::json ffprobe_json(const std::string& path, const std::string& entries);
double get_duration(const std::string& path);
double get_avg_fps(const std::string& path);
std::string get_vcodec(const std::string& path);

struct EncoderChoice {
  std::string encoder;
  std::string pix_fmt;
};
EncoderChoice choose_encoder(std::string_view codec_name);

}  // namespace vidprune
