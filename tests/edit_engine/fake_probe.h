#pragma once
// Test helper: the script of a fake ffprobe that answers a deletion job's
// probe of its source (a video stream is there; duration, average frame
// rate, codec; the kinds and sizes of the streams) with fixed facts.
#include <nlohmann/json.hpp>

#include <cstdint>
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

// The script line of a fake ffprobe that answers the check of a written
// output whose path holds `name_part` with the listing of `frames` pictures
// at the rate `rate_num`/`rate_den`, one tick of its time base each: the
// output that the plan asked for.
inline std::string output_listing_script(std::int64_t frames, const std::string& name_part = "~vidprune-part-",
                                         int rate_num = 25, int rate_den = 1) {
  std::string listing;
  for (std::int64_t i = 0; i < frames; ++i)
    listing += "packet|stream_index=0|pts=" + std::to_string(i) + "|duration=1|flags=__\\n";
  listing += "stream|index=0|codec_type=video|time_base=" + std::to_string(rate_den) + "/" +
             std::to_string(rate_num) + "|disposition:attached_pic=0\\n";
  return "when " + name_part + " when packet=stream_index out " + listing + "\n";
}

}  // namespace vidprune::testing
