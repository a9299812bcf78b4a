#pragma once
// An encoded HEVC piece that keeps its own parameter sets in a join read
// straight from an MP4 or Matroska source. libx265 gives its sets the ids
// the source's have (0), and the join puts the source's sets before every
// keyframe (hevc_mp4toannexb over the joined stream: the copied stretches
// have none in their samples) — in an encoded piece, right after the
// piece's own, which the source's would then replace. The filter puts them
// before a picture's first IRAP unit, of which a reserved type (22) counts:
// each keyframe's access unit delimiter (x265's aud) becomes one, so that
// the piece's own sets follow the source's and win. The join removes the
// marks after the filter (filter_units): no unit of a reserved type
// reaches the output.
#include <string>

#include "media_tools/process/process.h"

namespace vidprune {

// Marks every keyframe of `piece` (MP4 of 4-byte NAL lengths, a delimiter
// first in every picture), in place. Throws std::runtime_error when the
// piece cannot be listed or a keyframe has no delimiter before its picture.
void mark_piece_keyframes(const std::string& piece, const CancelToken* cancel);

// Whether the samples of an MP4 file's HEVC track give each unit's length
// in 4 bytes, as the encoded pieces do: the join reads every sample with
// the length size of its first file's. False when the file has no HEVC
// configuration.
bool four_byte_lengths(const std::string& mp4);

}  // namespace vidprune
