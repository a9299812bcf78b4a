#pragma once
// Whether smart rendering can make an exact result of a source, and what it
// needs to know of it to do so.
#include <optional>
#include <string>
#include <vector>

#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/smart/keyframe_index.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// What smart rendering needs of a source whose pieces it can join exactly.
struct SmartSource {
  KeyframeIndex index;
  // How the re-encoded frames are encoded: "-c:v", "libx264" (or
  // "libx265"), then the source's chroma and bit depth and either x264's
  // own settings as the stream names them (which give the source's
  // parameter sets again) or settings derived from its parameter sets
  // (profile, level, reordering), with sets of their own carried in the
  // stream beside the source's.
  std::vector<std::string> encoder_args;
};

// The source's smart facts, or why smart rendering declines it, in the
// user's words ("HEVC 暂不能智能拼接").
struct SmartExamination {
  std::optional<SmartSource> source;
  std::string declined;
};

// The source's keyframes from the listing of its picture's packets in its
// facts, and the encoder settings in its first packet. Only a stop and a
// tool that cannot be started throw.
SmartExamination examine_smart_source(const std::string& src, const SourceFacts& facts, const RunHooks& hooks);

// The checksum of the source's parameter sets (one short ffprobe run, for
// smart rendering only once it is to run: the listing of the packets leaves
// it out); "" when the stream has none or ffprobe fails. A stop throws.
std::string read_parameter_sets_hash(const std::string& src, const CancelToken* cancel);

// libx265's options for an HEVC source: its reordering delay, parameter
// sets before every keyframe, thread pools within the allowed processors.
std::optional<std::vector<std::string>> derived_x265_args(const KeyframeIndex& index);

// The encoder's options for a source whose stream names no x264 settings:
// its profile, level and reordering delay; no value for a delay that
// libx264 cannot give.
std::optional<std::vector<std::string>> derived_x264_args(const KeyframeIndex& index);

}  // namespace vidprune
