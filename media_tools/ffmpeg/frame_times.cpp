/*
 * Turns a packet listing from ffprobe into frame start times in seconds. list_picture_packets runs
 * the tool and hands back its JSON, and parse_frame_times reads such an answer without running
 * anything. Malformed input is reported by an empty starts list, not by an exception, so callers
 * test that before using end.
 */
#include "media_tools/ffmpeg/frame_times.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "media_tools/ffmpeg/probe.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

using nlohmann::json;

// On a json value that is not an object, find gives end(), so a missing field, a wrong type and a
// wrong parent all come back as "".
std::string text_of(const json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// A packet's integer field ("pts", "duration"), or none.
std::optional<std::int64_t> ticks_of(const json& packet, const char* name) {
  const auto it = packet.find(name);
  if (it == packet.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return it->is_string() ? parse_int(it->get<std::string>()) : std::nullopt;
}

}  // namespace

FrameTimes parse_frame_times(const json& answer) {
  FrameTimes times;
  if (!answer.is_object()) return times;
  const json streams = answer.value("streams", json::array());
  const json packets = answer.value("packets", json::array());
  if (!streams.is_array() || streams.empty() || !streams[0].is_object() || !packets.is_array()) return times;
  const std::string tb = text_of(streams[0], "time_base");
  const std::size_t slash = tb.find('/');
  // Without a slash, substr(0, npos) takes the whole text, but den stays empty and the result has
  // no frames.
  const auto num = parse_int(tb.substr(0, slash));
  const auto den = slash == std::string::npos ? std::nullopt : parse_int(tb.substr(slash + 1));
  if (!num || !den || *num <= 0 || *den <= 0) return times;
  const json format = answer.value("format", json::object());
  const double container_start = parse_double(text_of(format, "start_time")).value_or(0.0);

  std::vector<std::int64_t> pts;
  std::int64_t end = 0;
  for (const json& p : packets) {
    if (!p.is_object()) return times;
    // Tested before the timestamp, so a discarded packet without pts does not void the listing.
    if (text_of(p, "flags").find('D') != std::string::npos) continue;
    const auto at = ticks_of(p, "pts");
    if (!at) return times;
    pts.push_back(*at);
    // Packets come in decode order, so the one that ends last need not be the last one read.
    end = std::max(end, *at + std::max<std::int64_t>(ticks_of(p, "duration").value_or(0), 0));
  }
  if (pts.empty()) return times;
  std::sort(pts.begin(), pts.end());
  const double tick = static_cast<double>(*num) / static_cast<double>(*den);
  times.tb_num = *num;
  times.tb_den = *den;
  for (std::int64_t t : pts) times.starts.push_back(static_cast<double>(t) * tick - container_start);
  // A last packet without a duration: the interval before it.
  if (end <= pts.back()) end = pts.size() > 1 ? 2 * pts.back() - pts[pts.size() - 2] : pts.back() + 1;
  // With pts 0, 512, 1024 and no final duration, end is 2 * 1024 - 512 = 1536, which at 1/12800 is
  // 0.12 s.
  times.end = static_cast<double>(end) * tick - container_start;
  return times;
}

std::shared_ptr<const json> list_picture_packets(const std::string& path, int video_number,
                                                 const CancelToken* cancel) {
  try {
    return std::make_shared<const json>(run_ffprobe_json(
        {"ffprobe", "-v", "error", "-select_streams", "v:" + std::to_string(video_number), "-show_data_hash",
         "CRC32", "-show_entries",
         "format=format_name,start_time:stream=codec_name,pix_fmt,field_order,time_base,r_frame_rate,"
         "extradata_hash:packet=pts,duration,flags,pos,size",
         "-of", "json", tool_file_arg(path)},
        cancel));
  } catch (const std::runtime_error&) {
    // A stop must reach the caller as an exception; a null result would look like an ordinary
    // ffprobe failure.
    if (cancel && cancel->cancelled()) throw;
    return nullptr;
  }
}

}  // namespace vidprune
