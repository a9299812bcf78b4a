#pragma once
// How a job encodes the picture: the encoder chosen for the source's codec,
// told what keeps the source what it was where the encoder can carry it
// (bit depth and chroma, interlaced fields) and what the output container
// holds (AVI), at a speed that takes seconds for AV1.
#include <string>
#include <vector>

#include "edit_engine/jobs/source_facts.h"

namespace vidprune {

struct VideoEncoding {
  // "-c:v", encoder, "-pix_fmt", format, then any further options.
  std::vector<std::string> args;
  std::vector<std::string> notes;  // what of the source's picture the output does not keep
};

VideoEncoding video_encoding(const SourceFacts& src, const std::string& out_path);

// Whether ffprobe's field order is one of fields, and x264's parameter for
// it ("tff=1" where the top field comes first, "bff=1" otherwise).
bool is_interlaced(const std::string& field_order);
std::string x264_field_order(const std::string& field_order);

}  // namespace vidprune
