/*
 * Gets the packets of sound streams, with a CRC32 for each, out of ffmpeg's framehash text.
 * list_sound_packets runs ffmpeg and parses its standard output; read_sound_listing parses the
 * same text from a file. The parser goes line by line: lines starting with '#' fill in a stream's
 * facts, the others append a packet to the stream they name. A malformed packet line, a stream
 * number out of range or a stream without a time base throws, so a caller never gets a partial
 * listing.
 */
#include "edit_engine/smart/sound_listing.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "media_tools/ffmpeg/ffmpeg_runner.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/text.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

constexpr const char* UNREADABLE = "ffmpeg 列出的声音包无法读取";

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The comma-separated fields of a line, each trimmed.
std::vector<std::string_view> fields(std::string_view line) {
  // An empty field is kept as an empty string, so positions stay fixed: "a,,b" gives three fields
  // and an empty line gives one.
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t comma = line.find(',');
    out.push_back(trimmed(line.substr(0, comma)));
    if (comma == std::string_view::npos) return out;
    line.remove_prefix(comma + 1);
  }
}

std::int64_t number(std::string_view s) {
  if (const auto n = parse_int(s)) return *n;
  throw std::runtime_error(UNREADABLE);
}

// The stream number comes from the text, so it is checked against the number of streams asked for
// before it is used as an index.
SoundListing& stream_at(std::vector<SoundListing>& out, std::string_view index) {
  const std::int64_t i = number(index);
  if (i < 0 || i >= std::ssize(out)) throw std::runtime_error(UNREADABLE);
  return out[static_cast<std::size_t>(i)];
}

// "#name N: value" (or "#extradata N, size, checksum"): the stream's fact.
void read_header(std::string_view line, std::vector<SoundListing>& out) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return;
  const std::string_view name = line.substr(1, space - 1);
  line.remove_prefix(space + 1);
  if (name == "extradata") {
    // "#extradata 0, 5, 1a2b3c4d" gives stream 0 the config "5/1a2b3c4d".
    const std::vector<std::string_view> f = fields(line);
    if (f.size() != 3) throw std::runtime_error(UNREADABLE);
    stream_at(out, f[0]).config = std::string(f[1]) + "/" + std::string(f[2]);
    return;
  }
  // General header lines end here or match no name below: "#format: frame checksums" has no colon
  // left after its first space.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view value = trimmed(line.substr(colon + 1));
  if (name == "tb") stream_at(out, line.substr(0, colon)).time_base = std::string(value);
  else if (name == "sample_rate") stream_at(out, line.substr(0, colon)).sample_rate = number(value);
  else if (name == "channel_layout_name") stream_at(out, line.substr(0, colon)).layout = std::string(value);
}

// "stream, dts, pts, duration, size, hash" and the packet's side data after it.
void read_packet(std::string_view line, std::vector<SoundListing>& out) {
  const std::vector<std::string_view> f = fields(line);
  if (f.size() < 6) throw std::runtime_error(UNREADABLE);
  SoundListing& s = stream_at(out, f[0]);
  const std::int64_t pts = number(f[2]);
  // How ffmpeg writes a missing timestamp.
  if (pts == std::numeric_limits<std::int64_t>::min()) throw std::runtime_error("声音包没有时间戳");
  std::uint32_t hash = 0;
  // from_chars also accepts fewer digits or stops at a bad one, so the end of the text and the
  // length of eight are checked too.
  const auto [end, error] = std::from_chars(f[5].data(), f[5].data() + f[5].size(), hash, 16);
  if (error != std::errc() || end != f[5].data() + f[5].size() || f[5].size() != 8)
    throw std::runtime_error(UNREADABLE);
  // Both vectors grow together: hashes[i] belongs to packets[i].
  s.packets.push_back({pts, number(f[3])});
  s.hashes.push_back(hash);
}

}  // namespace

std::vector<SoundListing> parse_sound_listing(std::string_view text, std::size_t streams) {
  std::vector<SoundListing> out(streams);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    if (line.front() == '#') read_header(line, out);
    else read_packet(line, out);
  }
  // Text that is empty or cut off before its headers fails here. A stream with a time base but no
  // packets passes.
  for (const SoundListing& s : out)
    if (s.time_base.empty()) throw std::runtime_error(UNREADABLE);
  return out;
}

std::vector<std::string> sound_listing_output(const std::string& target) {
  // With "-c copy" nothing is decoded, so the checksums are of the coded data.
  return {"-c", "copy", "-f", "framehash", "-hash", "crc32", target};
}

std::vector<SoundListing> read_sound_listing(const std::string& path, std::size_t streams) {
  std::ifstream in(native_path(path), std::ios::binary);
  if (!in) throw std::runtime_error(UNREADABLE);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse_sound_listing(text, streams);
}

void lengths_as_mp4_keeps_them(SoundListing& listing) {
  std::vector<SoundPacket>& p = listing.packets;
  // Timestamps 0, 1024, 4096 give lengths 1024 and 3072, and the last packet keeps its own.
  // Writing i + 1 < size keeps an empty list from wrapping below zero.
  for (std::size_t i = 0; i + 1 < p.size(); ++i) p[i].duration = p[i + 1].pts - p[i].pts;
}

std::vector<SoundListing> list_sound_packets(const std::vector<SoundStream>& streams, const CancelToken* cancel) {
  // Each packet as the file holds it: timestamps on the file's own clock.
  std::vector<std::string> cmd = {"ffmpeg", "-nostdin", "-v", "error", "-copyts"};
  std::vector<std::string> maps;
  int input = -1;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    // Only neighbours share an input: files A, A, B give maps 0:, 0:, 1:, while A, B, A opens A
    // twice.
    if (i == 0 || streams[i].first != streams[i - 1].first) {
      cmd.insert(cmd.end(), {"-i", tool_file_arg(streams[i].first)});
      ++input;
    }
    maps.insert(maps.end(), {"-map", std::to_string(input) + ":" + streams[i].second});
  }
  // The maps are collected apart because they are output options and must follow every "-i".
  cmd.insert(cmd.end(), maps.begin(), maps.end());
  const std::vector<std::string> output = sound_listing_output("-");
  cmd.insert(cmd.end(), output.begin(), output.end());
  const CmdResult r = run_cmd(cmd, cancel);
  // A negative exit code gets a text of its own instead of ffmpeg's error output.
  if (r.exit_code < 0) throw std::runtime_error(abnormal_exit_text("ffmpeg", r.exit_code));
  if (r.exit_code != 0) throw std::runtime_error(utf8_drop_invalid(r.err));
  return parse_sound_listing(r.out, streams.size());
}

}  // namespace vidprune
