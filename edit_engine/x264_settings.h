#pragma once
// An x264 stream names its own settings in a text it carries in its first
// frame ("x264 - core 164 - ... - options: cabac=1 ref=3 ..."). Encoding a
// stretch again with the same settings gives the same parameter sets, so
// the new stretch can stand between copied ones.
#include <optional>
#include <string>
#include <string_view>

#include "media_tools/process.h"

namespace vidprune {

// The text after "options: " in the first video packet of the file; no
// value when there is none (not an x264 stream) or it cannot be read. A
// stop ends the run.
std::optional<std::string> read_x264_options(const std::string& path, const StopReach& reach = {});

// Those settings as libx264's -x264-params argument; no value when they hold
// anything this cannot reproduce (interlacing, open groups of pictures,
// custom quantiser matrices, periodic intra refresh, an unknown setting).
std::optional<std::string> x264_params_for(std::string_view options);

}  // namespace vidprune
