#include "edit_engine/smart/keyframe_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "media_tools/ffmpeg/probe.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

using nlohmann::json;

std::int64_t to_integer(const json& value, const char* what) {
  try {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string())
      if (const auto v = parse_int(value.get<std::string>())) return *v;
  } catch (const std::exception&) {
  }
  throw std::runtime_error(std::string("ffprobe 给出的 ") + what + " 不是整数");
}

// "num/den" into its two integers.
std::pair<std::int64_t, std::int64_t> to_ratio(const json& value, const char* what) {
  const std::string text = value.is_string() ? value.get<std::string>() : "";
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) throw std::runtime_error(std::string("ffprobe 给出的 ") + what + " 不是分数");
  return {to_integer(text.substr(0, slash), what), to_integer(text.substr(slash + 1), what)};
}

std::string text_or_empty(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

SplitPoints find_split_points(std::span<const VideoPacket> packets) {
  const std::size_t n = packets.size();
  std::vector<std::size_t> by_pts(n);
  std::iota(by_pts.begin(), by_pts.end(), 0);
  std::stable_sort(by_pts.begin(), by_pts.end(),
                   [&](std::size_t a, std::size_t b) { return packets[a].pts < packets[b].pts; });
  std::vector<std::int64_t> rank(n);
  for (std::size_t r = 0; r < n; ++r) rank[by_pts[r]] = static_cast<std::int64_t>(r);

  SplitPoints points;
  std::int64_t highest_before = -1;  // the highest display rank decoded so far
  for (std::size_t d = 0; d < n; ++d) {
    const auto position = static_cast<std::int64_t>(d);
    // Ranks are a permutation: the packets so far display exactly the first
    // frames when the highest of them is the last.
    if (highest_before == position - 1) {
      if (position > 0) points.copy_ends.push_back(position);
      if (packets[d].key && rank[d] == position) points.cut_points.push_back(position);
    }
    highest_before = std::max(highest_before, rank[d]);
  }
  if (n > 0) points.copy_ends.push_back(static_cast<std::int64_t>(n));
  return points;
}

KeyframeIndex parse_keyframe_index(const json& probe) {
  const json& streams = probe.at("streams");
  if (!streams.is_array() || streams.empty()) throw std::runtime_error("ffprobe 没有给出视频流");
  const json& stream = streams.front();

  KeyframeIndex index;
  index.container = text_or_empty(probe.value("format", json::object()), "format_name");
  index.codec = text_or_empty(stream, "codec_name");
  index.pix_fmt = text_or_empty(stream, "pix_fmt");
  index.field_order = text_or_empty(stream, "field_order");
  index.extradata_hash = text_or_empty(stream, "extradata_hash");
  std::tie(index.tb_num, index.tb_den) = to_ratio(stream.value("time_base", json()), "time_base");
  std::tie(index.rate_num, index.rate_den) = to_ratio(stream.value("r_frame_rate", json()), "r_frame_rate");

  const json list = probe.value("packets", json::array());
  std::vector<VideoPacket> packets;
  for (const json& p : list) {
    packets.push_back({to_integer(p.value("pts", json()), "pts"), text_or_empty(p, "flags").starts_with("K")});
  }
  // Where the first packet lies, for reading it without another run; a
  // container that does not say leaves it unknown.
  if (!list.empty() && list.front().contains("pos") && list.front().contains("size")) {
    try {
      index.first_packet_pos = to_integer(list.front().at("pos"), "pos");
      index.first_packet_size = to_integer(list.front().at("size"), "size");
    } catch (const std::runtime_error&) {
      index.first_packet_pos = -1;
    }
  }
  index.splits = find_split_points(packets);
  for (const VideoPacket& p : packets) index.frame_pts.push_back(p.pts);
  std::sort(index.frame_pts.begin(), index.frame_pts.end());
  return index;
}

KeyframeIndex read_keyframe_index(const std::string& path, const CancelToken* cancel) {
  const json answer = run_ffprobe_json({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_data_hash",
                                        "CRC32", "-show_entries",
                                        "format=format_name:stream=codec_name,pix_fmt,field_order,time_base,"
                                        "r_frame_rate,extradata_hash:packet=pts,flags,pos,size",
                                        "-of", "json", tool_file_arg(path)},
                                       cancel);
  try {
    return parse_keyframe_index(answer);
  } catch (const json::exception&) {
    throw std::runtime_error("ffprobe 的输出不是有效的 JSON");
  }
}

bool has_constant_rate(const KeyframeIndex& index) {
  const auto& pts = index.frame_pts;
  if (pts.empty() || pts.front() != 0 || index.rate_num <= 0 || index.tb_num <= 0) return false;
  // Frame i is due at i * rate_den / rate_num seconds, in ticks of the time base.
  const auto due = [&](std::size_t i) {
    return static_cast<long double>(i) * index.rate_den * index.tb_den /
           (static_cast<long double>(index.rate_num) * index.tb_num);
  };
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (std::abs(static_cast<long double>(pts[i]) - due(i)) > 1.0L) return false;
  return true;
}

}  // namespace vidprune
