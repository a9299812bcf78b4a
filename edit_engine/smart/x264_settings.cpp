#include "edit_engine/smart/x264_settings.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "edit_engine/output/output_paths.h"

namespace vidprune {
namespace {

// Settings named alike in the text and in x264's parameters (after the
// text's "_" becomes "-"), and those with another name.
const std::map<std::string_view, std::string_view>& renamed() {
  // Built once, on the first call, and handed out by reference. The views point at string
  // literals, which live as long as the program.
  static const std::map<std::string_view, std::string_view> names = {
      {"cabac", "cabac"},         {"ref", "ref"},
      {"me", "me"},               {"subme", "subme"},
      {"psy", "psy"},             {"mixed_ref", "mixed-refs"},
      {"me_range", "merange"},    {"chroma_me", "chroma-me"},
      {"trellis", "trellis"},     {"8x8dct", "8x8dct"},
      {"fast_pskip", "fast-pskip"}, {"sliced_threads", "sliced-threads"},
      {"slices", "slices"},       {"nr", "nr"},
      {"decimate", "dct-decimate"}, {"bluray_compat", "bluray-compat"},
      {"constrained_intra", "constrained-intra"}, {"bframes", "bframes"},
      {"b_pyramid", "b-pyramid"}, {"b_adapt", "b-adapt"},
      {"b_bias", "b-bias"},       {"weightb", "weightb"},
      {"weightp", "weightp"},     {"keyint", "keyint"},
      {"keyint_min", "min-keyint"}, {"scenecut", "scenecut"},
      {"rc_lookahead", "rc-lookahead"}, {"mbtree", "mbtree"},
      {"crf", "crf"},             {"qp", "qp"},
      {"bitrate", "bitrate"},     {"ratetol", "ratetol"},
      {"qcomp", "qcomp"},         {"qpmin", "qpmin"},
      {"qpmax", "qpmax"},         {"qpstep", "qpstep"},
      {"ip_ratio", "ipratio"},    {"pb_ratio", "pbratio"},
      {"cplxblur", "cplxblur"},   {"qblur", "qblur"},
      {"vbv_maxrate", "vbv-maxrate"}, {"vbv_bufsize", "vbv-bufsize"},
      {"crf_max", "crf-max"},     {"nal_hrd", "nal-hrd"},
      {"filler", "filler"},       {"stitchable", "stitchable"},
      {"fake_interlaced", "fake-interlaced"},
  };
  return names;
}

// Settings that change nothing in the stream's headers, that x264 derives
// itself from the others (the chroma offset follows from psy and trellis),
// or that are given from the stream itself (its field order).
bool ignored(std::string_view key) {
  static constexpr std::array<std::string_view, 6> keys = {"threads",          "lookahead_threads", "rc",
                                                           "chroma_qp_offset", "analyse",           "interlaced"};
  for (std::string_view k : keys)
    if (k == key) return true;
  return false;
}

// Settings that must be off (0) for this to reproduce the stream.
bool must_be_off(std::string_view key) {
  static constexpr std::array<std::string_view, 3> keys = {"open_gop", "cqm", "intra_refresh"};
  for (std::string_view k : keys)
    if (k == key) return true;
  return false;
}

// Empty parts are kept and the text after the last separator is a part too, so the result has at
// least one entry: "a::b" gives "a", "" and "b". The parts are views into text, which must outlive
// them.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  for (std::size_t next; (next = text.find(sep, at)) != std::string_view::npos; at = next + 1)
    parts.push_back(text.substr(at, next - at));
  parts.push_back(text.substr(at));
  return parts;
}

// The parameters for one setting whose value needs rewriting; false when
// the value cannot be read.
bool add_rewritten(std::string_view key, std::string_view value,
                   std::vector<std::pair<std::string, std::string>>& out) {
  // Only deadzone has commas between its numbers; the other composite values use colons.
  const std::vector<std::string_view> parts = split(value, key == "deadzone" ? ',' : ':');
  const auto add = [&](std::string_view k, std::string_view v) { out.emplace_back(k, v); };
  if (key == "deblock") {  // on:alpha:beta
    // "1:0:0" becomes deblock=0,0 and "0:0:0" becomes deblock=0. The colons must go because a
    // colon separates whole parameters in the result.
    if (parts.size() != 3) return false;
    if (parts[0] == "0") add("deblock", "0");
    else add("deblock", std::string(parts[1]) + "," + std::string(parts[2]));
  } else if (key == "psy_rd") {  // rd:trellis
    if (parts.size() != 2) return false;
    add("psy-rd", std::string(parts[0]) + "," + std::string(parts[1]));
  } else if (key == "aq") {  // mode[:strength]
    // "1:1.00" gives aq-mode=1 and aq-strength=1.00, while "0" gives the mode alone. With three
    // parts the mode is already in out when false is returned, so the caller must drop the list
    // then, as x264_params_for does.
    add("aq-mode", parts[0]);
    if (parts.size() == 2) add("aq-strength", parts[1]);
    else if (parts.size() != 1) return false;
  } else if (key == "deadzone") {  // inter,intra
    if (parts.size() != 2) return false;
    add("deadzone-inter", parts[0]);
    add("deadzone-intra", parts[1]);
  } else if (key == "direct") {  // an index into x264's names
    static constexpr std::array<std::string_view, 4> names = {"none", "spatial", "temporal", "auto"};
    // Exactly one digit from 0 to 3 passes, which keeps the array index below in range: "1" gives
    // spatial.
    if (value.size() != 1 || value[0] < '0' || value[0] > '3') return false;
    add("direct", names[value[0] - '0']);
  } else {
    // An unknown setting ends up here and makes the caller refuse the whole text.
    return false;
  }
  return true;
}

// The payloads of the TS packets of stream `pid` in `bytes`, which begin
// with a TS packet: 188 bytes each, or 192 with a time code first (M2TS).
std::string ts_payload(std::string_view bytes, int pid) {
  constexpr std::size_t size = 188;
  const auto sync_at = [&](std::size_t at) { return at < bytes.size() && bytes[at] == 0x47; };
  const std::size_t code = sync_at(0) && sync_at(size) ? 0 : sync_at(4) && sync_at(4 + size + 4) ? 4 : size;
  if (code == size) return "";
  std::string payload;
  for (std::size_t at = code; at + size <= bytes.size() && sync_at(at); at += size + code) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    if (((b(1) & 0x1f) << 8 | b(2)) != pid || (b(3) & 0x10) == 0) continue;
    const std::size_t start = (b(3) & 0x20) != 0 ? 5 + b(4) : 4;
    if (start < size) payload.append(bytes.substr(at + start, size - start));
  }
  return payload;
}

}  // namespace

std::optional<std::string> x264_options_in(std::string_view packet) {
  const std::size_t core = packet.find("x264 - core ");
  if (core == std::string_view::npos) return std::nullopt;
  // The search starts at x264's mark, so that an "options: " earlier in the packet is not taken
  // for its list.
  const std::size_t options = packet.find("options: ", core);
  if (options == std::string_view::npos) return std::nullopt;
  const std::size_t begin = options + 9;
  const std::size_t end = packet.find('\0', begin);
  // Without the closing zero byte the text may be cut short, and a shortened list would pass for a
  // complete one.
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(packet.substr(begin, end - begin));
}

std::optional<std::string> read_x264_options(const std::string& path, std::int64_t packet_pos,
                                             std::int64_t packet_size, int ts_pid) {
  // x264's note is a few hundred bytes; a key packet can be megabytes.
  constexpr std::int64_t most = 1 << 20;
  if (packet_pos < 0 || packet_size <= 0) return std::nullopt;
  std::ifstream in(native_path(path), std::ios::binary);
  // In MPEG-TS the packet's bytes lie among TS headers and other streams'
  // packets: read on until the note must be in.
  std::string bytes(static_cast<std::size_t>(std::min(ts_pid < 0 ? packet_size : 2 * packet_size + 4096, most)), '\0');
  if (!in.seekg(packet_pos)) return std::nullopt;
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() < std::min<std::streamsize>(packet_size, most)) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return x264_options_in(ts_pid < 0 ? bytes : ts_payload(bytes, ts_pid));
}

// "cabac=1 ref=3 threads=6 deblock=1:0:0" becomes "cabac=1:ref=3:deblock=0,0".
std::optional<std::string> x264_params_for(std::string_view options) {
  std::vector<std::pair<std::string, std::string>> params;
  for (std::string_view word : split(options, ' ')) {
    if (word.empty()) continue;
    const std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = word.substr(0, eq);
    const std::string_view value = word.substr(eq + 1);
    // A plain value must not hold the separators of the parameter text.
    if (value.empty() || (renamed().count(key) && value.find_first_of(":,=") != std::string_view::npos))
      return std::nullopt;
    // This comes after the checks for "=" and an empty value, so even an ignored setting must be
    // well formed.
    if (ignored(key)) continue;
    if (must_be_off(key)) {
      if (value != "0") return std::nullopt;
      continue;
    }
    if (const auto it = renamed().find(key); it != renamed().end()) {
      params.emplace_back(it->second, value);
    } else if (!add_rewritten(key, value, params)) {
      return std::nullopt;
    }
  }
  // A text that holds nothing but ignored and switched-off settings says too little to encode
  // from.
  if (params.empty()) return std::nullopt;
  std::string text;
  for (const auto& [k, v] : params) text += (text.empty() ? "" : ":") + k + "=" + v;
  return text;
}

}  // namespace vidprune
