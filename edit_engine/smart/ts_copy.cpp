/*
 * Reads or copies a run of video packets straight out of an MPEG-TS source by byte position. A
 * packet number is turned into a position, and from there the code walks back to a program table,
 * since a demuxer started in mid-file needs one to find the streams. ts_stretch_url gives the run
 * as a byte range of the source, copy_ts_stretch writes it to a file of its own. Both then compare
 * the packets that come out with the keyframe index, so the positions and the index must number
 * the same source's packets alike.
 */
#include "edit_engine/smart/ts_copy.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "edit_engine/jobs/job_steps.h"
#include "media_tools/ffmpeg/picture_packets.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

constexpr std::int64_t TS_PACKET = 188;
constexpr std::int64_t CLOCK_WRAP = std::int64_t{1} << 33;  // of MPEG-TS's 90 kHz clock
// How far back from a keyframe a program table is looked for.
constexpr std::int64_t TABLE_REACH = 4 << 20;

}  // namespace

// The positions keep the listing's order, so a packet's number is its index. A stream id of
// "0x100" gives PID 256.
TsPositions ts_positions_of(const PictureListing& listing) {
  TsPositions positions;
  for (const PicturePacket& p : listing.packets) {
    if (p.pos < 0) throw std::runtime_error("MPEG-TS 视频包没有位置");
    positions.packets.push_back(p.pos);
  }
  if (listing.stream_id.starts_with("0x")) positions.pid = static_cast<int>(std::strtol(listing.stream_id.c_str() + 2, nullptr, 16));
  if (positions.pid < 0) throw std::runtime_error("MPEG-TS 视频流没有 PID");
  return positions;
}

TsPositions ts_packet_positions(const std::string& path, const CancelToken* cancel) {
  const std::optional<PictureListing> listing = list_picture_packets(path, 0, cancel);
  if (!listing) throw std::runtime_error("无法列出 MPEG-TS 视频包的位置");
  return ts_positions_of(*listing);
}

// Returns the byte position of the nearest program table before the packet from which reading
// gives exactly this packet first, and throws when there is none within reach.
std::int64_t ts_read_start(const std::string& path, const TsPositions& positions, std::int64_t packet,
                           const CancelToken* cancel) {
  if (packet < 0 || packet >= std::ssize(positions.packets)) throw std::runtime_error("MPEG-TS 视频包的位置不全");
  const std::int64_t packet_pos = positions.packets[static_cast<std::size_t>(packet)];
  std::ifstream in(native_path(path), std::ios::binary);
  const auto header = [&in](std::int64_t at) {
    std::array<unsigned char, 4> b{};
    // A read past the end leaves the stream failed, and later seeks would fail too without this. A
    // failed read returns zeros, which never match the sync byte 0x47.
    in.clear();
    if (at < 0 || !in.seekg(at) || !in.read(reinterpret_cast<char*>(b.data()), 4)) return std::array<unsigned char, 4>{};
    return b;
  };
  // ffprobe's position is that of the packet's own 192 bytes in M2TS, the
  // 4-byte time code first.
  std::int64_t stride = 0, sync_at = 0;
  // One 0x47 may be chance data, so the next TS packet must have it too: 188 bytes on, or 192
  // bytes on in M2TS, where it follows the time code.
  if (header(packet_pos)[0] == 0x47 && header(packet_pos + TS_PACKET)[0] == 0x47) stride = TS_PACKET;
  else if (header(packet_pos + 4)[0] == 0x47 && header(packet_pos + 4 + TS_PACKET + 4)[0] == 0x47)
    stride = TS_PACKET + 4, sync_at = 4;
  if (stride == 0) throw std::runtime_error("MPEG-TS 视频包不在 TS 包的开头");
  // Steps back by whole TS packets, over 4 MiB at most, which is about 22,300 packets of 188
  // bytes.
  for (std::int64_t at = packet_pos - stride; at >= 0 && packet_pos - at <= TABLE_REACH; at -= stride) {
    const auto b = header(at + sync_at);
    if (b[0] != 0x47) throw std::runtime_error("MPEG-TS 文件的 TS 包不连续");
    const bool unit_start = (b[1] & 0x40) != 0;
    // The PID is 13 bits over two bytes: 0x41, 0x00 is a unit start on PID 256. PID 0 carries the
    // program association table.
    const int pid = (b[1] & 0x1f) << 8 | b[2];
    if (pid == 0 && unit_start) {
      // Read from there, the demuxer must find the streams and give this
      // packet first.
      const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-protocol_whitelist", "subfile,file", "-select_streams",
                                   "v:0", "-read_intervals", "%+#1", "-show_entries", "packet=pos", "-of", "csv=p=0",
                                   ts_read_url(path, at)},
                                  cancel);
      // ffprobe counts positions from the start of the subfile: with the table at 1880 and an
      // answer of 564, the packet must be at 2444.
      const std::string first = r.out.substr(0, r.out.find_first_of(",\r\n"));
      const auto pos = parse_int(first);
      if (r.exit_code != 0 || !pos || at + *pos != packet_pos)
        throw std::runtime_error("MPEG-TS 从节目表读起时的首个视频包不对");
      return at;
    }
    // An earlier video packet begins here. Reading from any table before it would give that packet
    // first, so going further back is no use.
    if (pid == positions.pid && unit_start) break;
  }
  throw std::runtime_error("MPEG-TS 关键帧前没有节目表");
}

// The range is [start, end) in bytes of the file, and an end of 0 means up to the end of the file.
std::string ts_read_url(const std::string& path, std::int64_t start, std::int64_t end) {
  return "subfile,,start," + std::to_string(start) + ",end," + std::to_string(end) + ",,:file:" +
         utf8_path(std::filesystem::absolute(native_path(path)));
}

namespace {

// Whether `input` (a file, or a subfile URL) holds exactly the video packets
// [first, end) of the source.
void check_ts_packets(const std::string& input, const KeyframeIndex& ix, std::int64_t first, std::int64_t end,
                      const CancelToken* cancel) {
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-protocol_whitelist", "subfile,file", "-select_streams",
                               "v:0", "-show_entries", "packet=pts,dts,flags", "-of", "csv=p=0", input},
                              cancel);
  if (r.exit_code != 0) throw std::runtime_error("无法列出 MPEG-TS 复制片段的视频包");
  // A piece's clock starts anew (its first frame at 0), and both run on
  // across a wrap of the source's: the decode times from the first, and the
  // first one's reordering, are the source's.
  const auto same_tick = [](std::int64_t a, std::int64_t b) {
    // The remainder of a negative difference is negative in C++, hence the second one. Ticks 3000
    // and 8589937592 (2^33 + 3000) count as the same.
    return ((a - b) % CLOCK_WRAP + CLOCK_WRAP) % CLOCK_WRAP == 0;
  };
  std::int64_t n = 0, first_dts = 0;
  for (const std::string& line : split_unicode_lines(r.out)) {
    std::istringstream fields(line);
    std::string pts_text, dts_text, flags;
    // Lines without two commas, such as empty ones, are not counted as packets.
    if (!std::getline(fields, pts_text, ',') || !std::getline(fields, dts_text, ',')) continue;
    std::getline(fields, flags, ',');
    const auto pts = parse_int(pts_text), dts = parse_int(dts_text);
    const std::int64_t at = first + n;
    // The range check comes before ix.dts[at], so a surplus packet throws instead of reading past
    // the run. A packet whose decode time the index does not know cannot be compared and is
    // refused as well.
    if (!pts || !dts || at >= end || ix.dts[at] == NO_DTS) throw std::runtime_error("MPEG-TS 复制片段的视频包与源不符");
    if (n == 0) {
      first_dts = *dts;
      // The run must open on a keyframe, as decoding cannot start elsewhere. Its pts - dts is
      // compared because that difference stays the same when the clock starts anew.
      if (flags.find('K') == std::string::npos || !same_tick(*pts - *dts, ix.frame_pts[first] - ix.dts[first]))
        throw std::runtime_error("MPEG-TS 复制片段的视频包与源不符");
    } else if (!same_tick(*dts - first_dts, ix.dts[at] - ix.dts[first])) {
      throw std::runtime_error("MPEG-TS 复制片段的视频包与源不符");
    }
    ++n;
  }
  // Surplus packets were caught in the loop; this catches a run that ends early.
  if (n != end - first) throw std::runtime_error("MPEG-TS 复制片段的视频包与源不符");
}

}  // namespace

std::string ts_stretch_url(const std::string& src, const KeyframeIndex& ix, const TsPositions& positions,
                           std::int64_t first, std::int64_t end, const CancelToken* cancel) {
  if (end <= first || end > std::ssize(positions.packets)) throw std::runtime_error("MPEG-TS 视频包的位置不全");
  // The range stops at the byte where packet `end` begins, so that packet is left out. When the
  // run reaches the last packet there is no such position, and 0 reads to the end of the file.
  const std::string url =
      ts_read_url(src, ts_read_start(src, positions, first, cancel),
                  end == std::ssize(positions.packets) ? 0 : positions.packets[static_cast<std::size_t>(end)]);
  // Byte positions alone do not prove which packets a demuxer will give, so the URL is returned
  // only after its packets have been listed and compared.
  check_ts_packets(url, ix, first, end, cancel);
  return url;
}

void copy_ts_stretch(const std::string& src, const KeyframeIndex& ix, const TsPositions& positions,
                     std::int64_t first, std::int64_t end, const std::string& piece, double seconds,
                     const RunHooks& hooks) {
  // No end is given here: "-frames:v" stops the copy after end - first packets, so packets 120 to
  // 300 give 180.
  const std::string url = ts_read_url(src, ts_read_start(src, positions, first, hooks.cancel_event));
  std::vector<std::string> cmd = {"ffmpeg", "-y", "-protocol_whitelist", "subfile,file", "-i", url,
                                  "-map", "0:v:0", "-c:v", "copy", "-frames:v", std::to_string(end - first)};
  cmd.push_back(tool_file_arg(piece));
  run_job_command(cmd, seconds, hooks);
  // The check reads the written piece, not the URL, so packets lost or added by the copy itself
  // are found too.
  check_ts_packets(tool_file_arg(piece), ix, first, end, hooks.cancel_event);
}

}  // namespace vidprune
