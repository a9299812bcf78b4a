/*
 * Decides whether a source suits smart rendering and finds the encoder settings for its new
 * pieces: checks on the already listed packets come first, then the x264 options are looked up by
 * the first packet's position and size.
 */
#include "edit_engine/smart/smart_source.h"

#include "edit_engine/smart/x264_settings.h"
#include "media_tools/process/process.h"

namespace vidprune {
namespace {

bool in_mp4_family(const std::string& format_name) { return format_name.find("mp4") != std::string::npos; }

// The source's facts; no value when its pieces could not be joined exactly.
std::optional<SmartSource> read_smart_source(const std::string& src, const SourceFacts& facts) {
  if (!facts.packets) return std::nullopt;
  SmartSource s{keyframe_index_of(*facts.packets), {}};
  const KeyframeIndex& ix = s.index;
  const bool container_ok = in_mp4_family(ix.container) || ix.container.find("matroska") != std::string::npos;
  // Encoded pieces are later compared with this hash, and their timescale is set from tb_den
  // alone, which fits only a numerator of 1.
  const bool stream_ok = ix.codec == "h264" && ix.pix_fmt == "yuv420p" &&
                         (ix.field_order.empty() || ix.field_order == "progressive") &&
                         !ix.extradata_hash.empty() && ix.tb_num == 1;
  if (!container_ok || !stream_ok || !has_constant_rate(ix)) return std::nullopt;
  const std::optional<std::string> options = read_x264_options(src, ix.first_packet_pos, ix.first_packet_size);
  if (!options) return std::nullopt;
  const std::optional<std::string> params = x264_params_for(*options);
  if (!params) return std::nullopt;
  s.x264_params = *params;
  return s;
}

}  // namespace

std::optional<SmartSource> examine_smart_source(const std::string& src, const SourceFacts& facts,
                                                const RunHooks& hooks) {
  try {
    return read_smart_source(src, facts);
  } catch (const SpawnError&) {
    throw;
  } catch (const std::exception&) {
    // After a cancel the error goes on, so that the caller does not start the full job; otherwise
    // it only rules out smart rendering.
    if (hooks.cancel_event && hooks.cancel_event->cancelled()) throw;
    return std::nullopt;
  }
}

}  // namespace vidprune
