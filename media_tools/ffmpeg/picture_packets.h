#pragma once
// The packets of a video stream, listed by ffprobe without decoding: where
// each frame lies on the file's timeline (the real timestamps, which a
// phone or screen recording spaces unevenly) and where a copy may begin
// (smart rendering's keyframe index). One ffprobe run serves both; the
// listing is read into a compact form, a few bytes a packet, since a long
// video has hundreds of thousands of them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media_tools/process/process.h"

namespace vidprune {

struct PicturePacket {
  std::optional<std::int64_t> pts;  // in ticks of the time base; none when not given
  std::optional<std::int64_t> dts;  // the same, of decoding
  std::int64_t duration = 0;        // 0 when not given
  std::int64_t pos = -1;            // where its data lies in the file; -1 when not given
  bool key = false;
  bool discard = false;  // before an edit list's start: decoded, never shown
};

struct PictureListing {
  std::string container;  // ffprobe's format_name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
  double container_start = 0.0;  // seconds; the timeline ffmpeg reads the file on starts here
  std::string codec, pix_fmt, field_order;
  // The colour tags as ffprobe names them ("bt709", "tv"); "" or "unknown"
  // when not given.
  std::string color_primaries, color_transfer, color_space, color_range;
  std::string frame_rate;      // r_frame_rate, "num/den"
  std::string extradata_hash;  // of the parameter sets; "" when none or not asked for
  int stream_index = -1;       // among all the file's streams; -1 when not given
  std::string stream_id;       // the container's own number of it ("0x1"); "" when it has none
  std::string profile;         // "High", "Main 10"; "" when not given
  int level = 0;               // e.g. 40 for 4.0 (H.264) or 120 for 4 (HEVC); 0 when not given
  int reorder_delay = 0;       // frames a decoder holds back (has_b_frames)
  std::int64_t tb_num = 0, tb_den = 1;  // the stream's time base; 0/1 when not given
  std::vector<PicturePacket> packets;   // decode order
  std::int64_t first_packet_pos = -1;   // in the file; -1 when unknown
  std::int64_t first_packet_size = 0;
  // Where the data of the listed packets ends in the file (the furthest
  // pos + size), and the file's size; -1 when unknown. Packets whose data
  // lies beyond the file's end belong to a file cut short.
  std::int64_t data_end = -1;
  std::int64_t file_size = -1;
  // The frames the container says the stream has (nb_frames) and how long
  // it says the stream lasts (its duration, or Matroska's DURATION tag);
  // 0 when it does not say.
  std::int64_t declared_frames = 0;
  double declared_duration = 0.0;
};

// ffprobe's compact output ("packet|pts=0|duration=512|flags=K_|…",
// "stream|codec_name=h264|…", "format|…"). Fields it does not give keep
// their defaults.
PictureListing parse_picture_listing(std::string_view compact);

// Lists the packets of the `video_number`-th video stream ("v:N"). No value
// when ffprobe fails; a stop of the token throws.
std::optional<PictureListing> list_picture_packets(const std::string& path, int video_number,
                                                   const CancelToken* cancel = nullptr);

// Where the last sound packet of the file ends, in seconds on the file's
// timeline (a container that gives no duration, such as a browser's WebM
// written to a pipe); none without sound packets or when ffprobe fails. A
// stop of the token throws.
std::optional<double> list_sound_end(const std::string& path, const CancelToken* cancel = nullptr);

struct FrameTimes {
  // Each frame's start in seconds on the file's timeline, ascending; empty
  // when the listing has no time base or a shown packet has no timestamp.
  std::vector<double> starts;
  double end = 0.0;  // where the last frame ends
};

// The frames of the listing: every packet but the discarded ones, in
// display order. A last packet without a duration lasts as long as the
// interval before it.
FrameTimes frame_times_of(const PictureListing& listing);

}  // namespace vidprune
