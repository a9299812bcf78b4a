#pragma once
#include <string>

#include "media_tools/image.h"

namespace vidprune {

// The frame of the video at t seconds, at most width_limit pixels wide, from
// one ffmpeg run writing a JPEG to its standard output. Throws
// std::runtime_error with ffmpeg's error text or the decoder's.
Image grab_frame_png(const std::string& path, double t, int width_limit = 640);

}  // namespace vidprune
