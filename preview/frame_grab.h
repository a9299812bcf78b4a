#pragma once
#include <string>

#include "media_tools/process/cancel_token.h"
#include "preview/image/image.h"

namespace vidprune {

// The frame of the video at t seconds (a negative t means 0), at most
// width_limit pixels wide, from one ffmpeg run writing a JPEG to its standard
// output; no file is written. Throws std::runtime_error with ffmpeg's error
// text (possibly empty) or the decoder's, SpawnError when ffmpeg cannot be
// started. A stop of the token ends ffmpeg, and the grab throws.
Image grab_frame_png(const std::string& path, double t, int width_limit = 640, const CancelToken* cancel = nullptr);

}  // namespace vidprune
