#pragma once
// Test helper: the script of a fake ffprobe that answers a deletion job's
// probe of its source (a video stream is there; duration, average frame
// rate, codec; the kinds and sizes of the streams) with fixed facts.
#include <nlohmann/json.hpp>

#include <string>

namespace vidprune::testing {

// `streams` lists the stream objects; the first video stream among them gets
// the rate and the codec.
inline std::string probe_script(const std::string& duration = "30.000000",
                                const std::string& rate = "25/1", const std::string& codec = "h264",
                                const std::string& streams =
                                    R"({"codec_type":"video"},{"codec_type":"audio"})") {
  nlohmann::json answer = {{"format", {{"duration", duration}, {"format_name", "mov,mp4,m4a,3gp,3g2,mj2"}}},
                           {"streams", nlohmann::json::parse("[" + streams + "]")}};
  for (auto& s : answer["streams"]) {
    if (s.value("codec_type", "") != "video") continue;
    s["avg_frame_rate"] = rate;
    s["codec_name"] = codec;
    break;
  }
  return "when format=duration,format_name out " + answer.dump() + "\n";
}

}  // namespace vidprune::testing
