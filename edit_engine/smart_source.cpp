/*
 * Decides whether a source suits smart rendering and collects its keyframe index and encoder
 * parameters. The probes run side by side, each filling a variable of its own, and are judged
 * together afterwards. A failed read counts as a refusal, while a stop or a tool that cannot be
 * started is thrown on.
 */
#include "edit_engine/smart_source.h"

#include <vector>

#include "edit_engine/parallel_runs.h"
#include "edit_engine/source_streams.h"
#include "edit_engine/x264_settings.h"
#include "media_tools/process.h"

namespace vidprune {
namespace {

bool in_mp4_family(const std::string& format_name) { return format_name.find("mp4") != std::string::npos; }

// The source's facts; no value when its pieces could not be joined exactly.
std::optional<SmartSource> read_smart_source(const std::string& src, bool keep_audio, const RunHooks& hooks) {
  SmartSource s;
  std::optional<std::string> options;
  // Starts as true so that a job without sound, which skips the audio probe, is not refused for
  // it.
  bool audio = true;
  const auto reach = [&](const StopFlag& stop) { return StopReach{&stop, hooks.proc_registry}; };
  std::vector<ParallelStep> probes = {
      [&](const StopFlag& stop) { s.index = read_keyframe_index(src, reach(stop)); },
      [&](const StopFlag& stop) { options = read_x264_options(src, reach(stop)); },
  };
  // The full job needs an audio stream when the sound is kept; so does this.
  if (keep_audio) probes.push_back([&](const StopFlag& stop) { audio = probe_streams(src, reach(stop)).has_audio; });
  // The probes write to local variables by reference, so nothing may read those before this call
  // returns.
  run_in_parallel(probes, hooks.cancel_event, probes.size());

  const KeyframeIndex& ix = s.index;
  const bool container_ok = in_mp4_family(ix.container) || ix.container.find("matroska") != std::string::npos;
  const bool stream_ok = ix.codec == "h264" && ix.pix_fmt == "yuv420p" &&
                         (ix.field_order.empty() || ix.field_order == "progressive") &&
                         !ix.extradata_hash.empty() && ix.tb_num == 1;
  if (!container_ok || !stream_ok || !has_constant_rate(ix) || !audio || !options) return std::nullopt;
  const std::optional<std::string> params = x264_params_for(*options);
  if (!params) return std::nullopt;
  s.x264_params = *params;
  return s;
}

}  // namespace

std::optional<SmartSource> examine_smart_source(const std::string& src, bool keep_audio, const RunHooks& hooks) {
  try {
    return read_smart_source(src, keep_audio, hooks);
  } catch (const SpawnError&) {
    throw;
  } catch (const std::exception&) {
    // A stop can surface as an ordinary exception from a probe; only the flag tells it from an
    // unreadable source.
    if (hooks.cancel_event && hooks.cancel_event->load()) throw;
    return std::nullopt;
  }
}

}  // namespace vidprune
