#pragma once
// An x264 stream names its own settings in a text it carries in its first
// frame ("x264 - core 164 - ... - options: cabac=1 ref=3 ..."). Encoding a
// stretch again with the same settings gives the same parameter sets, so
// the new stretch can stand between copied ones.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vidprune {

// The text after "options: " in x264's note in a video packet; no value when
// there is none (not an x264 stream).
std::optional<std::string> x264_options_in(std::string_view packet);

// The same, from the file's first video packet, read at its place in the
// file; no value when it cannot be read. In MPEG-TS (`ts_pid`: the
// stream's packet id, -1 elsewhere) the packet is read from the payloads of
// the stream's TS packets, the headers between them left out.
std::optional<std::string> read_x264_options(const std::string& path, std::int64_t packet_pos,
                                             std::int64_t packet_size, int ts_pid = -1);

// Those settings as libx264's -x264-params argument; no value when they hold
// anything this cannot reproduce (interlacing, open groups of pictures,
// custom quantiser matrices, periodic intra refresh, an unknown setting).
std::optional<std::string> x264_params_for(std::string_view options);

}  // namespace vidprune
