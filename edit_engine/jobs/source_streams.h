#pragma once
// What a deletion job needs to know about a source's streams beyond the
// three written probes: whether there is sound to cut along the frames, and
// the picture's size (yuv420p takes only even sizes).
#include <string>

#include "media_tools/process/process.h"

namespace vidprune {

struct SourceStreams {
  bool has_audio = false;
  int width = 0;  // of the first video stream; 0 when unknown
  int height = 0;
};

// One ffprobe run; a stop ends it. Throws std::runtime_error with a message
// for the user.
SourceStreams probe_streams(const std::string& path, const CancelToken* cancel = nullptr);

// ",crop=W:H:0:0" down to the even size below an odd width or height, or ""
// for an even (or unknown) size.
std::string even_size_crop(const SourceStreams& streams);

}  // namespace vidprune
