#pragma once
// Whether smart rendering can make an exact result of a source, and what it
// needs to know of it to do so.
#include <optional>
#include <string>

#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/smart/keyframe_index.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

// What smart rendering needs of a source whose pieces it can join exactly.
struct SmartSource {
  KeyframeIndex index;
  std::string x264_params;  // reproduce the source's parameter sets
};

// The source's keyframes from the listing of its picture's packets in its
// facts, and the encoder settings in its first packet. No value when smart
// rendering cannot make an exact result of this source (codec, container,
// frame rate, settings) or a read failed. Only a stop and a tool that
// cannot be started throw.
std::optional<SmartSource> examine_smart_source(const std::string& src, const SourceFacts& facts,
                                                const RunHooks& hooks);

}  // namespace vidprune
