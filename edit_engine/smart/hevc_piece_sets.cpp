/*
 * Overwrites one byte in each keyframe's sample of an encoded HEVC file, so no size or offset in
 * the container changes. ffprobe lists where the video packets lie; each is read whole, walked
 * unit by unit, and written back to the same place only when it holds an IRAP picture. An
 * exception midway leaves the samples already written marked. The check of the length size reads
 * an MP4's configuration and takes no part in the marking.
 */
#include "edit_engine/smart/hevc_piece_sets.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "media_tools/ffmpeg/packet_listing.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/text.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

constexpr int DELIMITER = 35, RESERVED_IRAP = 22;
// 16 to 21 are the BLA, IDR and CRA types; 22 stays out, so a mark is not itself taken for a
// picture.
bool is_irap(int type) { return type >= 16 && type <= 21; }

struct Sample {
  std::int64_t pos = -1, size = 0;
};

// Where each video packet of the piece lies in the file.
std::vector<Sample> samples_of(const std::string& piece, const CancelToken* cancel) {
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pos,size",
                               "-of", "compact=p=0", tool_file_arg(piece)},
                              cancel);
  if (r.exit_code != 0) throw std::runtime_error("无法列出重编码片段的视频包");
  std::vector<Sample> samples;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // A missing field becomes -1 or 0 and is refused below, before it can serve as a seek position
    // or a buffer size.
    const Sample s{parse_int(compact_field(line, "pos")).value_or(-1), parse_int(compact_field(line, "size")).value_or(0)};
    if (s.pos < 0 || s.size <= 0) throw std::runtime_error("重编码片段的视频包没有位置");
    samples.push_back(s);
  }
  return samples;
}

// The delimiter of a keyframe's sample turned into a reserved IRAP unit;
// false when the sample holds no IRAP picture.
bool mark(std::vector<unsigned char>& data) {
  std::size_t delimiter = data.size();
  bool irap = false;
  for (std::size_t at = 0; at + 6 <= data.size();) {
    const std::size_t length = static_cast<std::size_t>(data[at]) << 24 | static_cast<std::size_t>(data[at + 1]) << 16 |
                               static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
    // The length must cover the two-byte unit header and fit in what remains. For 00 00 00 03 46
    // 01 50 it is 3, the type is 0x46 >> 1 = 35, and the next unit starts at 7.
    if (length < 2 || length > data.size() - at - 4) throw std::runtime_error("重编码片段的视频包无法解析");
    const int type = data[at + 4] >> 1 & 0x3f;
    if (at == 0 && type == DELIMITER) delimiter = at + 4;
    irap = irap || is_irap(type);
    at += 4 + length;
  }
  if (!irap) return false;
  // A piece marked before also ends here, as its first unit no longer has type 35.
  if (delimiter == data.size()) throw std::runtime_error("重编码片段的关键帧前没有分隔单元");
  // Only the six type bits change; 0x81 keeps the bits on either side of them. 0x46 becomes 0x2c.
  data[delimiter] = static_cast<unsigned char>((data[delimiter] & 0x81) | RESERVED_IRAP << 1);
  return true;
}

}  // namespace

void mark_piece_keyframes(const std::string& piece, const CancelToken* cancel) {
  const std::vector<Sample> samples = samples_of(piece, cancel);
  std::fstream file(native_path(piece), std::ios::binary | std::ios::in | std::ios::out);
  bool marked = false;
  for (const Sample& s : samples) {
    std::vector<unsigned char> data(static_cast<std::size_t>(s.size));
    file.seekg(s.pos);
    file.read(reinterpret_cast<char*>(data.data()), s.size);
    if (!file) throw std::runtime_error("无法读取重编码片段");
    if (!mark(data)) continue;
    // The seek returns to the sample's start, and a file stream needs one between reading and
    // writing.
    file.seekp(s.pos);
    file.write(reinterpret_cast<const char*>(data.data()), s.size);
    marked = true;
  }
  file.flush();
  if (!file || !marked) throw std::runtime_error("无法标记重编码片段的关键帧");
}

bool four_byte_lengths(const std::string& mp4) {
  std::ifstream file(native_path(mp4), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The configuration box's byte 21 ends in its lengthSizeMinusOne; the
  // box is in the index, which ffmpeg writes after the samples.
  const std::size_t box = bytes.rfind("hvcC");
  return box != std::string::npos && box + 4 + 21 < bytes.size() && (bytes[box + 4 + 21] & 3) == 3;
}

}  // namespace vidprune
