#pragma once
// Where each frame of a video stream lies on the file's timeline, read from
// the stream's packets (no decoding): the real timestamps, which a phone or
// screen recording spaces unevenly. One ffprobe run lists the packets, for
// these times and for smart rendering's keyframe index alike.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media_tools/process/process.h"

namespace vidprune {

struct FrameTimes {
  // Each frame's start in seconds after the container's start (the
  // timeline ffmpeg reads the file on), ascending; empty when the stream's
  // packets could not be listed or one of them has no timestamp.
  std::vector<double> starts;
  double end = 0.0;  // where the last frame ends
  // The stream's time base: its timestamps are whole multiples of it.
  std::int64_t tb_num = 0;
  std::int64_t tb_den = 1;
};

// The times from ffprobe's JSON (the stream's time base, the container's
// start, the packets' pts, duration and flags). Packets that the container
// marks as discarded (before an edit list's start) are no frames.
FrameTimes parse_frame_times(const nlohmann::json& answer);

// ffprobe's listing of the packets of the `video_number`-th video stream
// ("v:N") in decode order (pts, duration, flags, pos, size), with the
// stream's codec, pixel format, field order, time base, rate and parameter
// set hash, and the container's name and start. Null when the listing
// fails; a stop of the token throws.
std::shared_ptr<const nlohmann::json> list_picture_packets(const std::string& path, int video_number,
                                                           const CancelToken* cancel = nullptr);

}  // namespace vidprune
