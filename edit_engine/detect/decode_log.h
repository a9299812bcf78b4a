#pragma once
// What detection learns from the log of its one decode, line by line: the
// facts ffmpeg prints about the source before the first frame (what opened
// it, how long it lasts, whether it holds a moving picture) and, from
// showinfo, each decoded frame's start time, size and luma range. The
// decode needs no probe of its own: every start of an FFmpeg program costs
// as much as decoding a few seconds of a screen recording.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vidprune {

struct DecodedFrame {
  double pts = 0.0;  // seconds
  int width = 0;     // of the decoded picture
  int height = 0;
  bool full_range = false;  // luma 0..255, not video's 16..235
  bool operator==(const DecodedFrame&) const = default;
};

class DecodeLog {
 public:
  // Reads one line; the last line of a frame's gives that frame. showinfo
  // writes "config in time_base: 1/12800" once, then per frame "n: 0 pts:
  // 512 ... s:1280x720 ...", its side data, and "color_range:tv ...".
  std::optional<DecodedFrame> read(std::string_view line);

  // Whether a line is showinfo's: kept out of an error's summary.
  static bool is_frame_info(std::string_view line);

  // The source's duration ("Duration: 00:01:02.50,", to the hundredth of a
  // second); 0 while unknown or "N/A".
  double duration() const { return duration_; }
  // A single-picture reader ("png_pipe") or the image-sequence reader
  // ("image2") opened the source: a picture, not a video.
  bool input_is_image() const { return input_is_image_; }
  // ffmpeg found no video stream other than cover art to decode.
  bool no_moving_picture() const { return no_moving_picture_; }

 private:
  std::int64_t tb_num_ = 0, tb_den_ = 0;
  std::optional<DecodedFrame> pending_;  // a frame whose colour line is to come
  double duration_ = 0.0;
  bool input_is_image_ = false;
  bool no_moving_picture_ = false;
};

}  // namespace vidprune
