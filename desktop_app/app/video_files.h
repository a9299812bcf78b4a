#pragma once
// Which files are offered and taken as videos: the open dialog's choices of
// type, and the dropped files loading takes. Whether a file really is a
// video only its probe tells; a file that is not gets a message.
#include <string>
#include <string_view>

namespace vidprune {

// The open dialog's filter: the common video types first, then every other
// container FFmpeg reads, then "所有文件".
std::string open_video_filter();

// By its extension (any case), one of the types above.
bool is_video_path(std::string_view path);

}  // namespace vidprune
