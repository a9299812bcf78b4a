#pragma once
// Test helper: the script of a fake ffprobe that answers the probes of a
// deletion job (a video stream is there; duration, average frame rate,
// codec; the kinds and sizes of the streams) with fixed facts.
#include <string>

namespace vidprune::testing {

inline std::string probe_script(const std::string& duration = "30.000000",
                                const std::string& rate = "25/1", const std::string& codec = "h264",
                                const std::string& streams =
                                    R"({"codec_type":"video"},{"codec_type":"audio"})") {
  return std::string("when format_name out {\"streams\":[{\"codec_type\":\"video\"}],") +
         "\"format\":{\"format_name\":\"mov,mp4,m4a,3gp,3g2,mj2\"}}\n" +
         "when format=duration out {\"format\":{\"duration\":\"" + duration + "\"}}\n" +
         "when avg_frame_rate out {\"streams\":[{\"codec_type\":\"video\",\"avg_frame_rate\":\"" + rate +
         "\"}]}\n" +
         "when codec_name out {\"streams\":[{\"codec_type\":\"video\",\"codec_name\":\"" + codec + "\"}]}\n" +
         "when codec_type,width out {\"streams\":[" + streams + "]}\n";
}

}  // namespace vidprune::testing
