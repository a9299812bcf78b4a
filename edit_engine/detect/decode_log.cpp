/*
 * Turns a decoding log, fed in line by line, into frames with their times. A frame line only parks
 * its frame in pending_; the colour range line after it completes and returns it. The time base
 * has to be read first, since it scales the timestamps.
 */
#include "edit_engine/detect/decode_log.h"

#include <utility>

#include "media_tools/ffmpeg/log_lines.h"
#include "media_tools/ffmpeg/probe.h"

namespace vidprune {

bool DecodeLog::is_frame_info(std::string_view line) { return is_showinfo_line(line); }

std::optional<DecodedFrame> DecodeLog::read(std::string_view line) {
  if (!is_frame_info(line)) {
    if (const std::size_t at = line.find("Input #0, "); at != std::string_view::npos) {
      // Skips the marker's 10 characters: "Input #0, mp3, from 'a'" leaves "mp3" to check.
      const std::string_view input = line.substr(at + 10);
      input_is_image_ = is_image_format(input.substr(0, input.find(", from '")));
    } else if (line.find("  Duration: ") != std::string_view::npos) {
      duration_ = read_duration_line(line).value_or(0.0);
    } else if (line.starts_with("Stream map '0:V:0' matches no streams")) {
      no_moving_picture_ = true;
    }
    return std::nullopt;
  }
  const ShowinfoLine read = read_showinfo_line(line);
  switch (read.kind) {
    case ShowinfoLine::TimeBase:
      tb_num_ = read.tb_num, tb_den_ = read.tb_den;
      break;
    case ShowinfoLine::ColourRange: {
      // Emptying pending_ keeps a repeated colour range line from returning the same frame twice.
      std::optional<DecodedFrame> frame = std::exchange(pending_, std::nullopt);
      if (frame) frame->full_range = read.full_range;
      return frame;
    }
    case ShowinfoLine::Frame:
      if (tb_den_ == 0 || read.width == 0) break;
      // With time base 1/1000, pts 2500 becomes 2.5 seconds.
      pending_ = DecodedFrame{static_cast<double>(read.pts) * static_cast<double>(tb_num_) / static_cast<double>(tb_den_),
                              read.width, read.height, false};
      break;
    case ShowinfoLine::Other:
      break;
  }
  return std::nullopt;
}

}  // namespace vidprune
