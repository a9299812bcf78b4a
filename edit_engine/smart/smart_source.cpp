#include "edit_engine/smart/smart_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "edit_engine/jobs/video_encoding.h"
#include "edit_engine/output/output_paths.h"
#include "edit_engine/smart/x264_settings.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/process.h"
#include "media_tools/process/processors.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

// Containers whose packets the concat demuxer reads from a keyframe to a
// decode time exactly, and MPEG-TS, whose copies are read by byte position.
bool joinable_container(const std::string& format_name) {
  return format_name.find("mp4") != std::string::npos || format_name.find("matroska") != std::string::npos ||
         format_name == "mpegts";
}

// Chroma and bit depths that libx264 encodes.
bool x264_takes(const std::string& pix_fmt) {
  static constexpr std::array<std::string_view, 8> formats = {"yuv420p",     "yuvj420p",    "yuv422p",
                                                              "yuv444p",     "yuv420p10le", "yuv422p10le",
                                                              "yuv444p10le", "nv12"};
  for (std::string_view f : formats)
    if (f == pix_fmt) return true;
  return false;
}

// Why a source cannot be rendered smartly; "" when it can.
std::string declined_for(const std::string& src, const KeyframeIndex& ix, const SourceFacts& facts) {
  if (ix.codec != "h264" && ix.codec != "hevc")
    return "编码 " + (ix.codec.empty() ? std::string("未知") : ix.codec) + " 不能智能拼接";
  // HEVC pieces carry their parameter sets in the stream (hev1); QuickTime
  // players want them in the sample entry alone (hvc1), and no join of
  // pieces with sets of their own is known to play there.
  if (ix.codec == "hevc" && ext_of(src) == ".mov") return "HEVC hvc1 输出无法安全拼接";
  if (!joinable_container(ix.container)) return "封装格式 " + ix.container + " 不能智能拼接";
  // x264 encodes fields as the full job does; x265 writes no interlaced
  // stream at all.
  if (is_interlaced(ix.field_order) && ix.codec != "h264") return "隔行扫描的视频不能智能拼接";
  if (!x264_takes(ix.pix_fmt)) return "像素格式 " + ix.pix_fmt + " 不能智能拼接";
  // Outside MP4 the concat demuxer reads the streams by their order, and the
  // encoded pieces hold the picture alone: it must come first.
  if (ix.container.find("mp4") == std::string::npos && ix.stream_index != 0) return "视频不是文件的第一路流";
  if (std::ssize(ix.frame_pts) != facts.frames.count() || !facts.frames.has_grid()) return "视频包与帧数不符";
  return "";
}

// The encoder, the source's chroma and bit depth and its colour tags (which
// x264 writes into the parameter sets: without them the pieces' sets would
// differ from the source's, and players would show their colours
// otherwise).
std::vector<std::string> encoder_for(const KeyframeIndex& ix, std::vector<std::string> settings) {
  std::vector<std::string> args = {"-c:v", ix.codec == "hevc" ? "libx265" : "libx264", "-pix_fmt",
                                   ix.pix_fmt == "nv12" ? "yuv420p" : ix.pix_fmt};
  const std::pair<const char*, const std::string&> tags[] = {{"-color_primaries", ix.color_primaries},
                                                             {"-color_trc", ix.color_transfer},
                                                             {"-colorspace", ix.color_space},
                                                             {"-color_range", ix.color_range}};
  for (const auto& [option, value] : tags)
    if (!value.empty() && value != "unknown") args.insert(args.end(), {option, value});
  // Interlaced pieces coded as the source's fields are, in the same order.
  if (is_interlaced(ix.field_order)) {
    args.insert(args.end(), {"-flags", "+ildct+ilme"});
    const auto params = std::find(settings.begin(), settings.end(), "-x264-params");
    const std::string order = x264_field_order(ix.field_order);
    if (params != settings.end() && params + 1 != settings.end()) *(params + 1) += ":" + order;
    else settings.insert(settings.end(), {"-x264-params", order});
  }
  args.insert(args.end(), settings.begin(), settings.end());
  return args;
}

// x264's own settings where the stream names them and they can be given
// again; otherwise settings derived from its parameter sets.
std::optional<std::vector<std::string>> settings_of(const std::string& src, const KeyframeIndex& ix) {
  const int ts_pid = ix.container == "mpegts" ? static_cast<int>(std::strtol(ix.stream_id.c_str(), nullptr, 0)) : -1;
  if (const auto options = read_x264_options(src, ix.first_packet_pos, ix.first_packet_size, ts_pid))
    if (const auto params = x264_params_for(*options))
      return std::vector<std::string>{"-x264-params", *params};
  return derived_x264_args(ix);
}

SmartExamination read_smart_source(const std::string& src, const SourceFacts& facts) {
  if (!facts.packets) return {std::nullopt, "无法列出视频包"};
  SmartSource s{keyframe_index_of(*facts.packets), {}};
  if (std::string why = declined_for(src, s.index, facts); !why.empty()) return {std::nullopt, std::move(why)};
  const auto settings = s.index.codec == "hevc" ? derived_x265_args(s.index) : settings_of(src, s.index);
  if (!settings) return {std::nullopt, "重排序延迟超过 2 帧"};
  s.encoder_args = encoder_for(s.index, *settings);
  return {std::move(s), ""};
}

}  // namespace

std::optional<std::vector<std::string>> derived_x264_args(const KeyframeIndex& ix) {
  static const std::array<std::pair<std::string_view, std::string_view>, 7> profiles = {{
      {"Constrained Baseline", "baseline"},
      {"Baseline", "baseline"},
      {"Main", "main"},
      {"High", "high"},
      {"High 10", "high10"},
      {"High 4:2:2", "high422"},
      {"High 4:4:4 Predictive", "high444"},
  }};
  // The same reordering delay keeps the decode times rising across each
  // join; the parameter sets get ids of their own (1), so that both
  // stand side by side in the stream.
  static const std::array<std::string_view, 3> reordering = {"bframes=0", "bframes=1:b-pyramid=none",
                                                             "bframes=3:b-pyramid=normal"};
  if (ix.reorder_delay < 0 || ix.reorder_delay > 2) return std::nullopt;
  std::vector<std::string> args;
  for (const auto& [name, x264_name] : profiles)
    if (ix.profile == name) args.insert(args.end(), {"-profile:v", std::string(x264_name)});
  if (ix.level >= 10) args.insert(args.end(), {"-level", std::to_string(ix.level / 10) + "." + std::to_string(ix.level % 10)});
  // Well above the quality of a hardware encoder's stream around the cut.
  args.insert(args.end(), {"-crf", "16", "-x264-params",
                           "sps-id=1:" + std::string(reordering[static_cast<std::size_t>(ix.reorder_delay)])});
  return args;
}

std::optional<std::vector<std::string>> derived_x265_args(const KeyframeIndex& ix) {
  // The same reordering delay as the source's, as for H.264.
  static const std::array<std::string_view, 3> reordering = {"bframes=0", "bframes=1:b-pyramid=0",
                                                             "bframes=3:b-pyramid=1"};
  if (ix.reorder_delay < 0 || ix.reorder_delay > 2) return std::nullopt;
  // The parameter sets before every keyframe: the pieces' sets stand in
  // the stream beside the source's; a delimiter first in every picture,
  // which an MP4 or Matroska join marks (hevc_piece_sets). The thread pools
  // within the processors this program was given.
  return std::vector<std::string>{
      "-crf", "18", "-x265-params",
      "repeat-headers=1:aud=1:log-level=error:pools=" + std::to_string(allowed_processors()) + ":" +
          std::string(reordering[static_cast<std::size_t>(ix.reorder_delay)]),
      "-tag:v", "hev1"};
}

std::string read_parameter_sets_hash(const std::string& src, const CancelToken* cancel) {
  const CmdResult r = run_cmd({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_data_hash", "CRC32",
                               "-show_entries", "stream=extradata_hash", "-of", "compact", tool_file_arg(src)},
                              cancel);
  if (cancel && cancel->cancelled()) throw std::runtime_error(utf8_drop_invalid(r.err));
  return r.exit_code == 0 ? parse_picture_listing(r.out).extradata_hash : "";
}

SmartExamination examine_smart_source(const std::string& src, const SourceFacts& facts, const RunHooks& hooks) {
  try {
    return read_smart_source(src, facts);
  } catch (const SpawnError&) {
    throw;
  } catch (const std::exception& e) {
    if (hooks.cancel_event && hooks.cancel_event->cancelled()) throw;
    return {std::nullopt, e.what()};
  }
}

}  // namespace vidprune
