#pragma once
// What smart rendering needs to know about a source's video stream: its
// format, the display time of every frame, and the frames where a copy may
// begin. Read in one ffprobe run.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media_tools/ffmpeg/picture_packets.h"
#include "media_tools/process/process.h"

namespace vidprune {

struct VideoPacket {
  std::int64_t pts = 0;
  bool key = false;
};

// Where a stream may be split, from its packets in decode order. Both lists
// hold ascending display indices.
struct SplitPoints {
  // Where a copy may begin and be decoded alone: key packets that nothing
  // decoded after them displays before, and that display as many frames
  // before them as were decoded before them (no leading pictures).
  std::vector<std::int64_t> cut_points;
  // Where a copy may end: the frames before the index are exactly the
  // packets decoded before it, so copying those packets and no more gives
  // exactly those frames. Every cut point but 0 is one, and so is the end.
  std::vector<std::int64_t> copy_ends;
};

// A packet's decode time that the container does not give (Matroska's
// first packets of a stream with B-frames).
inline constexpr std::int64_t NO_DTS = INT64_MIN;

struct KeyframeIndex {
  std::string container;  // ffprobe's format_name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
  double container_start = 0.0;  // seconds; where the file's timeline begins
  std::string codec;
  std::string pix_fmt;
  std::string field_order;
  std::string color_primaries, color_transfer, color_space, color_range;  // as ffprobe names them
  std::string profile;                      // "High"; "" when not given
  int level = 0;                            // 40 for 4.0
  int reorder_delay = 0;                    // frames a decoder holds back
  int stream_index = -1;                    // among the file's streams
  std::string stream_id;                    // the container's number of it; "" when none
  std::int64_t tb_num = 0, tb_den = 1;      // the stream's time base
  std::string extradata_hash;               // of the parameter sets
  std::vector<std::int64_t> frame_pts;      // display order
  std::vector<std::int64_t> dts;            // decode order; NO_DTS where not given
  SplitPoints splits;
  // Display indices of every key packet, ascending: where a seek in the
  // container may land (cut points, and keyframes with leading pictures).
  std::vector<std::int64_t> key_frames;
  std::int64_t first_packet_pos = -1;       // in the file; -1 when unknown
  std::int64_t first_packet_size = 0;

  // A timestamp of the stream in seconds on the file's timeline.
  double seconds(std::int64_t ticks) const {
    return static_cast<double>(ticks) * static_cast<double>(tb_num) / static_cast<double>(tb_den) - container_start;
  }
};

// Packets in decode order.
SplitPoints find_split_points(std::span<const VideoPacket> packets);

// The index from the listing of a video stream's packets. Throws
// std::runtime_error when its time base or a timestamp is missing.
KeyframeIndex keyframe_index_of(const PictureListing& listing);

// Lists the first video stream's packets (one ffprobe run over the whole
// file); a stop ends it.
KeyframeIndex read_keyframe_index(const std::string& path, const CancelToken* cancel = nullptr);

}  // namespace vidprune
