#pragma once
// Stretches of an MPEG-TS file's picture read by byte position. A seek by
// time in MPEG-TS lands near a keyframe, not on it (measured: a stretch read
// from its first keyframe held 4 packets of 54, and a decode of a join
// started among the pictures before it); read from the program tables just
// before a keyframe's first TS packet, the file gives exactly the packets
// from that keyframe on.
#include <cstdint>
#include <string>
#include <vector>

#include "edit_engine/smart/keyframe_index.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"
#include "media_tools/ffmpeg/picture_packets.h"

namespace vidprune {

// Where the packets of a file's first video stream start, in decode order.
struct TsPositions {
  int pid = -1;  // the stream's TS packet id
  std::vector<std::int64_t> packets;
};

// The positions in a listing of the stream's packets. Throws
// std::runtime_error when a position or the stream's id is missing.
TsPositions ts_positions_of(const PictureListing& listing);
// The same from one ffprobe listing of the file's first video stream.
TsPositions ts_packet_positions(const std::string& path, const CancelToken* cancel);

// Where reading must begin for the demuxer to find the streams and give
// video packet `packet` (decode order) first: the last program table (PAT)
// before it, with no other video packet starting in between; ffprobe reads
// from there to confirm it. Throws std::runtime_error when there is none,
// the first packet read is another, or the file is no plain MPEG-TS
// (188-byte packets, or 192 with a time code before each).
std::int64_t ts_read_start(const std::string& path, const TsPositions& positions, std::int64_t packet,
                           const CancelToken* cancel);

// How ffmpeg reads `path` from byte `start` on, up to byte `end` (0: to
// its end), with "-protocol_whitelist", "subfile,file" before it: by the
// file protocol alone, so that nothing in the path can name another
// protocol or option.
std::string ts_read_url(const std::string& path, std::int64_t start, std::int64_t end = 0);

// How ffmpeg reads the video packets [first, end) (decode order) of an
// MPEG-TS source and nothing after them: from the program table before the
// first (ts_read_start) up to where packet `end` starts, the picture's
// packets before it all lying before that byte. Then checks that it gives
// exactly those packets, as copy_ts_stretch checks its piece (a stretch of
// a few packets is too short for the demuxer to open alone). Throws
// std::runtime_error saying what went wrong.
std::string ts_stretch_url(const std::string& src, const KeyframeIndex& ix, const TsPositions& positions,
                           std::int64_t first, std::int64_t end, const CancelToken* cancel);

// Copies the video packets [first, end) (decode order) of an MPEG-TS source
// into `piece` (MP4 or MPEG-TS, by its name), timed from its first frame; then checks that
// the piece holds exactly those packets: as many, the first a keyframe
// reordered as the source's, the decode times spaced as the source's
// (modulo its 33-bit clock). Throws std::runtime_error saying what went
// wrong.
void copy_ts_stretch(const std::string& src, const KeyframeIndex& ix, const TsPositions& positions,
                     std::int64_t first, std::int64_t end, const std::string& piece, double seconds,
                     const RunHooks& hooks);

}  // namespace vidprune
